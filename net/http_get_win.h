#pragma once
// One HTTP(S) GET through the platform's client (WinHTTP).
#include <string>

#include "net/update_answer.h"

namespace quorvel {

// GETs `url` (http or https) with `headers` as custom request headers, through a client of its
// own that is closed before the return. On success `body` is the answer decoded from UTF-8,
// whatever its status, and the result is true; any failure (address, connection, TLS, time-out)
// gives false and leaves `body` as it was.
bool HttpGet(const std::wstring& url, const HeaderList& headers, std::u16string& body);

}  // namespace quorvel
