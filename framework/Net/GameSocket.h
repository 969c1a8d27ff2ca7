#pragma once
// The game's client for its server. Transport and dispatch are complete; the message layer
// (how a message id and object become bytes, and back) belongs to the game's protocol:
//  - sending: override EncodeProto to write a message into the stream; SendProto then sends
//    the stream's bytes. The default writes nothing, so SendProto sends nothing.
//  - receiving: override Decode to read the messages of one receive from _receiveData
//    (on the worker thread) and hand each to HandlerDispatcher::Ince().SafeAddHandler.
//    A message split across receives must be kept by the decoder until it is complete.
//    The default reads nothing.
#include <any>
#include <cstdint>
#include <string>

#include "framework/Extends/Net/MMOMemoryStream.h"
#include "framework/Extends/Net/SocketBase.h"

namespace Orvex::Net {

class GameSocket : public Extends::Net::SocketBase {
 public:
  GameSocket(std::int32_t buffSize, std::string ip, std::int32_t port);
  ~GameSocket() override;

  // Encodes `proto` under `msgId` into the send stream and sends it when anything was written.
  // Main thread.
  template <class T>
  void SendProto(std::int16_t msgId, const T& proto) {
    _sendStreamBuff.SetLength(0);
    _sendStreamBuff.SetPosition(0);
    if (!EncodeProto(msgId, std::any(proto), _sendStreamBuff) || _sendStreamBuff.Length() == 0) return;
    const auto& bytes = _sendStreamBuff.ToArray();
    Send(bytes, 0, static_cast<std::int32_t>(bytes.size()));
  }

 protected:
  // Logs "connect success!!!".
  void OnConnectCb(const std::string& msg) override;
  // Logs "socket error :" followed by the error kind's name.
  void OnErrorCb(Extends::Net::ErrorEnum enumError, const Extends::Net::SocketError& e) override;
  void Decode() override;
  // Writes one message into `out`; returns whether there is something to send.
  virtual bool EncodeProto(std::int16_t msgId, const std::any& proto, Extends::Net::MMOMemoryStream& out);

  Extends::Net::MMOMemoryStream _sendStreamBuff;
};

}  // namespace Orvex::Net
