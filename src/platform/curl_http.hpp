#pragma once
// The HTTP client of the player: libcurl, one thread per transfer. Only
// http and https are spoken (redirects too), within the request's bounds on
// time, size and redirects.
#include "core/http_client.hpp"

namespace mivo {

class TCurlHttpClient : public IHttpClient {
  public:
    std::unique_ptr<IHttpJob> Start(const HttpRequest& request) override;
};

}  // namespace mivo
