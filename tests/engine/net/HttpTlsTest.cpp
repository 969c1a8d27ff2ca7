// The client verifies TLS peers: a loopback HTTPS server with a self-signed certificate
// must be refused, never answered as a success.
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/net/HttpClient.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

// Writes a fresh P-256 key and a self-signed certificate for 127.0.0.1.
bool WriteSelfSigned(const std::filesystem::path& cert, const std::filesystem::path& key) {
  // Both objects are freed at the single exit below, and the OpenSSL free functions accept null,
  // so a failed allocation just clears ok and falls through to the cleanup.
  EVP_PKEY* pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  X509* x509 = X509_new();
  bool ok = pkey && x509;
  if (ok) {
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    // Offsets are seconds from now, so the certificate is valid for one hour from this moment.
    // Expiry therefore can't be the reason a peer is refused.
    X509_gmtime_adj(X509_getm_notBefore(x509), 0);
    X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
    X509_set_pubkey(x509, pkey);
    X509_NAME* name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Using the subject as issuer makes the certificate self-signed. It has to be set before
    // X509_sign, because the signature covers the names, dates and key.
    X509_set_issuer_name(x509, name);
    ok = X509_sign(x509, pkey, EVP_sha256()) > 0;
  }
  if (ok) {
    FILE* c = std::fopen(cert.c_str(), "wb");
    FILE* k = std::fopen(key.c_str(), "wb");
    // The && chain stops at the first failure, so neither PEM writer sees a null stream. Each file
    // is closed on its own test because one may open when the other does not.
    ok = c && k && PEM_write_X509(c, x509) == 1 &&
         PEM_write_PrivateKey(k, pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (c) std::fclose(c);
    if (k) std::fclose(k);
  }
  X509_free(x509);
  EVP_PKEY_free(pkey);
  return ok;
}

TEST(HttpTlsTest, SelfSignedPeerIsATransportError) {
  sftest::TempDir dir;
  ASSERT_TRUE(WriteSelfSigned(dir / "cert.pem", dir / "key.pem"));
  httplib::SSLServer server((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
  ASSERT_TRUE(server.is_valid());
  bool served = false;
  server.Get("/secret", [&](const httplib::Request&, httplib::Response& res) {
    served = true;
    res.set_content("should not be read", "text/plain");
  });
  server.set_keep_alive_max_count(1);
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // else a stop() can be lost

  HttpRequestPtr request = HttpClient::Instance().Get("https://127.0.0.1:" + std::to_string(port) + "/secret", 5);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!request->IsDone() && std::chrono::steady_clock::now() < end) {
    HttpClient::Instance().Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  server.stop();
  thread.join();

  ASSERT_TRUE(request->IsDone());
  EXPECT_TRUE(request->Result().transportError);
  EXPECT_TRUE(request->Result().peerNotTrusted);
  EXPECT_NE(request->Result().error.find("certificate"), std::string::npos) << request->Result().error;
  EXPECT_EQ(request->Result().body, "");
  EXPECT_FALSE(served);
}

// A request trusting a local authority, then one trusting only the system's: the second
// (on the handle the first gave back) must refuse the same peer. One trusting the system's
// runs first too: the system's authorities it loads are kept for later connections, and must
// neither stand in for the local authority nor take it in.
TEST(HttpTlsTest, CaFileTrustsItsPeerForThatRequestOnly) {
  sftest::TempDir dir;
  ASSERT_TRUE(WriteSelfSigned(dir / "cert.pem", dir / "key.pem"));
  httplib::SSLServer server((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
  ASSERT_TRUE(server.is_valid());
  server.Get("/secret", [&](const httplib::Request&, httplib::Response& res) { res.set_content("trusted", "text/plain"); });
  server.set_keep_alive_max_count(1);
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // else a stop() can be lost

  const auto run = [&](const std::string& caFile) {
    HttpRequestSpec spec;
    spec.url = "https://127.0.0.1:" + std::to_string(port) + "/secret";
    spec.timeoutSeconds = 5;
    spec.caFile = caFile;
    HttpRequestPtr request = HttpClient::Instance().Send(spec);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!request->IsDone() && std::chrono::steady_clock::now() < end) {
      HttpClient::Instance().Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(request->IsDone());
    return request->Result();
  };
  const HttpResult before = run("");
  const HttpResult trusted = run((dir / "cert.pem").string());
  EXPECT_GT(HttpClient::Instance().IdleHandles(), 0u);
  const HttpResult untrusted = run("");
  server.stop();
  thread.join();

  EXPECT_TRUE(before.transportError);
  EXPECT_NE(before.error.find("certificate"), std::string::npos) << before.error;
  EXPECT_FALSE(trusted.transportError) << trusted.error;
  EXPECT_FALSE(trusted.peerNotTrusted);
  EXPECT_EQ(trusted.body, "trusted");
  EXPECT_TRUE(untrusted.transportError);
  EXPECT_NE(untrusted.error.find("certificate"), std::string::npos) << untrusted.error;
  EXPECT_EQ(untrusted.body, "");
}

}  // namespace
