#pragma once
// An HTTPS client for direct calls to the dev server, trusting only its own authority.
#include <httplib.h>

#include <memory>
#include <string>

namespace sftest {

// `https`: "https://host:port" as the dev server reports it.
inline std::unique_ptr<httplib::SSLClient> TlsClient(const std::string& https, const std::string& caFile) {
  const std::string hostPort = https.substr(std::string("https://").size());
  const std::size_t colon = hostPort.rfind(':');
  auto client = std::make_unique<httplib::SSLClient>(hostPort.substr(0, colon), std::stoi(hostPort.substr(colon + 1)));
  client->set_ca_cert_path(caFile.c_str());
  client->enable_server_certificate_verification(true);
  client->set_connection_timeout(10);
  client->set_read_timeout(60);
  return client;
}

}  // namespace sftest
