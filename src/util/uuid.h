#pragma once
#include <string>

#include "util/result.h"

namespace mes {

// A random (version 4) UUID drawn from OpenSSL's CSPRNG, in its 36-character
// lower-case form 8-4-4-4-12. Fails only when the generator cannot be seeded.
Result<std::string> GenerateUUID();

}  // namespace mes
