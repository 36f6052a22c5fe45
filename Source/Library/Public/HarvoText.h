// Public functions: character codes and string utilities.
#pragma once

namespace Harvo {

} // namespace Harvo
