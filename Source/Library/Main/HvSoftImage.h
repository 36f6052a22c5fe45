// Soft images: the soft-image handle type.
#pragma once

namespace Harvo {

int SoftImage_DeleteAll();
int SoftImage_RegisterHandleType();
int SoftImage_UnregisterHandleType();

} // namespace Harvo
