#pragma once
// The resolver's compatibility header <arpa/nameser_compat.h>, pulled in by some network
// headers, defines DELETE as a macro; include those before this header.
#ifdef DELETE
#undef DELETE
#endif

namespace com::qarn::sdk {

enum class HttpVerb { POST = 0, GET = 1, DELETE = 2 };

}  // namespace com::qarn::sdk
