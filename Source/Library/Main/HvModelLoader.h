// Model file loaders: the readers of outside model formats that the load road
// tries after the MV1 reader, and the text reader of MQO files they share
// with their tests.
#pragma once

#include "HvModelRead.h"

namespace Harvo {

// The state of the MQO text reader: the text, its code page and the next byte.
struct MQO_MODEL {
    int CharCode;
    const uint8_t* Data;
    int DataSize;
    const uint8_t* Pos;
};

// MQO files (HvModelLoader2.cpp): the new ModelBase handle, or -1.
int MV1_LoadMqoModel(const MV1_LOAD_PARAM* loadParam, int async);
int MV1_MQO_SkipSpace(MQO_MODEL* model, int lineMode);
int MV1_MQO_ReadWord(MQO_MODEL* model, char* buffer, int size);
int MV1_MQO_ReadInt(MQO_MODEL* model);
float MV1_MQO_ReadFloat(MQO_MODEL* model);
int MV1_MQO_ReadString(MQO_MODEL* model, char* buffer, int size);
int MV1_MQO_SkipChunk(MQO_MODEL* model);

} // namespace Harvo
