// Public functions: memory, log and asynchronous-loading settings.
#pragma once

namespace Harvo {

} // namespace Harvo
