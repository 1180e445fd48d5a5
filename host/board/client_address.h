// Who a request comes from. Behind a reverse proxy every request's peer is the proxy: only a
// peer inside a network the operator named (--trusted-proxy) has its X-Forwarded-For believed,
// and then the client is the right-most address in it that is not itself a trusted proxy (the
// left part of the header is whatever the client chose to send).
#pragma once

#include <boost/asio/ip/address.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::board {

struct Network {
  boost::asio::ip::address base;
  unsigned bits = 0;  // the prefix length; 32 or 128 for one address

  bool contains(const boost::asio::ip::address& address) const;
};

// "ADDR[/BITS][,ADDR[/BITS]...]", IPv4 or IPv6; nothing when any item is not one.
std::optional<std::vector<Network>> parseNetworks(std::string_view text);

class TrustedProxies {
 public:
  TrustedProxies() = default;
  explicit TrustedProxies(std::vector<Network> networks) : networks_(std::move(networks)) {}

  bool trusts(const boost::asio::ip::address& address) const;
  // The client's address as text: the peer's, unless the peer is trusted and `forwardedFor`
  // (every X-Forwarded-For header of the request, joined with commas) names one.
  std::string clientOf(const boost::asio::ip::address& peer, std::string_view forwardedFor) const;

 private:
  std::vector<Network> networks_;
};

}  // namespace host::board
