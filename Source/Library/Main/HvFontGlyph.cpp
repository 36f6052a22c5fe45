// Glyph drawing through graphs, until the graph drawing functions exist: each
// cached glyph is one textured quad of the cache texture.
#include "HvFont.h"

#include "HvGraphics.h"
#include "Public/HarvoMath.h"

namespace Harvo {

void Font_DrawGlyphGraph(const FONT_HANDLE_RECORD* font, const FONT_GLYPH_ENTRY* glyph, const FONT_GLYPH_DRAW* d)
{
    if (glyph->Substitute) return;
    float uS = font->CacheTextureInvWidth, vS = font->CacheTextureInvHeight;
    float ul = d->SourceLeft * uS, vt = d->SourceTop * vS;
    float ur = (d->SourceLeft + glyph->Width) * uS, vb = (d->SourceTop + glyph->Height) * vS;
    float x = static_cast<float>(d->X + Math_DoubleToInt(d->Pen) + glyph->DrawOffsetX);
    float y = static_cast<float>(d->Y + Math_DoubleToInt(d->Line) + glyph->DrawOffsetY);
    GRAPH_LIST_VERTEX v[4] = {{x, y, ul, vt},
                              {x + glyph->Width, y, ur, vt},
                              {x, y + glyph->Height, ul, vb},
                              {x + glyph->Width, y + glyph->Height, ur, vb}};
    GRAPH_QUAD_LIST list = {1, v, font->CacheTexture, 1};
    Font_SetDrawBright(d->BodyBright);
    Graphics_DrawQuadList2D(&list);
}

} // namespace Harvo
