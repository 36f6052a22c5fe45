// Shared by the frame-loop test and the game benchmark: the frame of a small
// game as a new user writes it (a message pass, a clear, sprites, rotated
// sprites, strings in the default font and in a created one, a textured cube
// model from an X text file, a present), and the files it loads.
#pragma once

#include <string>

namespace HarvoTest {

struct GAME_SCENE {
    int Sprite = -1;
    int Font = -1;
    int Model = -1;
    int SpriteCount = 500;
    int RotatedCount = 100; // of the sprites
    int StringCount = 20;   // half in each font
};

// Where the default font's and the created font's strings and the model land; they are drawn
// over the sprites, which keep out of these rectangles.
const int GAME_TEXT_X = 16;
const int GAME_TEXT_Y = 16;
const int GAME_TEXT_ROW = 20;
const int GAME_MODEL_LEFT = 384;
const int GAME_MODEL_TOP = 176;
const int GAME_MODEL_SIZE = 256;

// Writes the model's X file and its texture into the folder (made when missing); false on failure.
bool WriteGameFiles(const std::wstring& folder);
// Loads the sprite, the created font and the model from the folder written above; false on failure.
bool LoadGameScene(const std::wstring& folder, GAME_SCENE* scene);
void FreeGameScene(GAME_SCENE* scene);
// The camera and the light the model is seen with; again after every start.
void SetGameCamera();
// Draws frame number `frame` into the back screen (no message pass, no present); false when a
// drawing call failed.
bool DrawGameFrame(const GAME_SCENE& scene, int frame);

} // namespace HarvoTest
