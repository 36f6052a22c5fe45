// Public functions: vectors, matrices and geometry.
#pragma once

namespace Harvo {

} // namespace Harvo
