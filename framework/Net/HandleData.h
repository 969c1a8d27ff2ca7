#pragma once
// One received message: its id and the decoded message object.
#include <any>
#include <cstdint>
#include <optional>
#include <utility>

namespace Orvex::Net {

class HandleData {
 public:
  HandleData(std::int32_t msgId, std::any proto) : _msgId(msgId), _proto(std::move(proto)) {}

  std::int32_t MsgId() const { return _msgId; }
  const std::any& Proto() const { return _proto; }
  // The message as T; none when there is none. Throws std::bad_any_cast when it is another type.
  template <class T>
  std::optional<T> GetProto() const {
    if (!_proto.has_value()) return std::nullopt;
    return std::any_cast<T>(_proto);
  }

 private:
  std::int32_t _msgId;
  std::any _proto;
};

}  // namespace Orvex::Net
