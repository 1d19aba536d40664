#pragma once
#include "http/router.h"

namespace mes::app {

// Registers every route group, in the order the API documents them.
void setupRoutes(http::Router& router);

}  // namespace mes::app
