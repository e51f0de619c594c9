/*
 * Prints through a fixed format, so percent signs in a message stay literal.
 */
#include "host/common/complain.hpp"

#include <cstdio>

namespace host {

void complain(const std::string& message) { std::fprintf(stderr, "tavri: %s\n", message.c_str()); }

}  // namespace host
