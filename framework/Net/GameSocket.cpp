/*
 * Supplies the socket base with callbacks that only log, and with an empty message layer for
 * subclasses to fill in.
 */
#include "framework/Net/GameSocket.h"

#include <utility>

#include "framework/Extends/LoggerOut.h"

namespace Orvex::Net {

using Extends::LoggerOut;

GameSocket::GameSocket(std::int32_t buffSize, std::string ip, std::int32_t port)
    : SocketBase(buffSize, std::move(ip), port) {}

// Stop runs while this class's overrides can still be called; once the base destructor begins,
// they cannot. The overrides of a subclass are already out of reach here.
GameSocket::~GameSocket() { Stop(); }

void GameSocket::OnConnectCb(const std::string& /*msg*/) { LoggerOut::Info("connect success!!!"); }

void GameSocket::OnErrorCb(Extends::Net::ErrorEnum enumError, const Extends::Net::SocketError& /*e*/) {
  LoggerOut::Info(std::string("socket error :") + Extends::Net::ErrorEnumName(enumError));
}

void GameSocket::Decode() {}

bool GameSocket::EncodeProto(std::int16_t /*msgId*/, const std::any& /*proto*/,
                             Extends::Net::MMOMemoryStream& /*out*/) {
  return false;
}

}  // namespace Orvex::Net
