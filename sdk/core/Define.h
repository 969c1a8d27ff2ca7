#pragma once
// Names shared across the SDK.
namespace com::qarn::sdk {

struct Define {
  static constexpr const char* GOOGLE_LOGIN_CLASS_NAME = "com.qarn.common.GoogleLogin";
  static constexpr const char* CLIENT_HELPER_CLASS_NAME = "com.qarn.common.ClientHelper";
  static constexpr const char* EVENT_GOOGLE_LOGIN = "Google Login";
  static constexpr const char* CONFIG_ASSET_NAME = "QarnSDK-Config";
  static constexpr const char* TEACE_MARK = "(android)";
  // Where the SDK's own event reports go when the configuration names no other address: the
  // local dev server's log server.
  static constexpr const char* TRACE_DEFAULT_URL = "http://127.0.0.1:8080/api/client_log";
};

}  // namespace com::qarn::sdk
