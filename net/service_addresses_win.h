#pragma once
// The addresses of the maker's services. Hosts are build defaults, overridable by environment
// variables (QUORVEL_LINK_HOST, QUORVEL_ERROR_HOST, QUORVEL_IMAGE_HOST) so that tests can point
// them elsewhere; the update service's whole address is overridable (QUORVEL_UPDATE_URL), as
// tests serve it over plain http.
#include <string>

namespace quorvel {

// The product page, with this program's version.
std::wstring productPageUrl();
// The maker's error page for a problem code, e.g. "webpnotfound".
std::wstring errorPageUrl(const std::wstring& message);
// The update service: "/api.init.php" on the product's web host, over https.
std::wstring updateServiceUrl();
// The image storage service's host, with ":port" when it has one.
std::wstring imageHost();

}  // namespace quorvel
