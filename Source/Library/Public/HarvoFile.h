// Public functions: file access and archives.
#pragma once

namespace Harvo {

} // namespace Harvo
