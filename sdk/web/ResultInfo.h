#pragma once
// The base of every account-server reply, and the init reply with its region list.
#include <memory>
#include <optional>
#include <string>

#include "sdk/core/RegionInfo.h"
#include "sdk/core/SerializeBase.h"

namespace com::qarn::sdk {

class ResultInfo : public Record<ResultInfo> {
 public:
  static constexpr const char* TypeName = "ResultInfo";
  static constexpr const char* IO_ERROR_MSG = "Network error";
  static constexpr int IO_ERROR_CODE = 0;

  bool success = false;
  int error = 0;
  std::string message;
  // For a call that got no answer: what the network said (the HTTP client's text of the last
  // try, or "no network"). Not part of the reply; empty otherwise.
  std::string network_error;

  // The call got no answer: not a success, and no error code from the server.
  bool ioerror() const { return !success && error == IO_ERROR_CODE; }
  // Setting true turns the result into the network failure; false changes nothing.
  void Setioerror(bool value) {
    if (!value) return;
    success = false;
    error = IO_ERROR_CODE;
    message = IO_ERROR_MSG;
  }
  static std::shared_ptr<ResultInfo> IoError() {
    auto result = std::make_shared<ResultInfo>();
    result->Setioerror(true);
    return result;
  }

  template <class Self, class V>
  static void Members(Self& self, V& visit) {
    visit("success", self.success);
    visit("error", self.error);
    visit("message", self.message);
  }
};

class InitializeInfo : public Record<InitializeInfo, ResultInfo> {
 public:
  static constexpr const char* TypeName = "InitializeInfo";

  std::optional<RegionArray> data;

  template <class Self, class V>
  static void Members(Self& self, V& visit) {
    visit("data", self.data);
  }
};

}  // namespace com::qarn::sdk
