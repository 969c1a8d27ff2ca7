#pragma once
// Holder of the game's server connection. Creating it also creates the message dispatcher,
// whose queue drain then runs with the timers.
#include <memory>

#include "framework/Net/GameSocket.h"

namespace Orvex::Manager {

class NetManager {
 public:
  // Created on first use (main thread), never destroyed.
  static NetManager& Ince();

  // The game's socket; none until one is set.
  Net::GameSocket* Socket() const { return _socket.get(); }
  void SetSocket(std::unique_ptr<Net::GameSocket> socket) { _socket = std::move(socket); }

 private:
  NetManager();
  std::unique_ptr<Net::GameSocket> _socket;
};

}  // namespace Orvex::Manager
