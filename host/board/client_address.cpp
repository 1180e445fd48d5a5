/*
 * Decides which address a request is counted as coming from. `parseNetworks` turns the operator's
 * list into `Network` values, `TrustedProxies` holds them, and `clientOf` walks the forwarded
 * header against them. Addresses read from text, the peer and each candidate pass through `plain`
 * first, so that an IPv4 address compares equal however it was written.
 */
#include "host/board/client_address.h"

#include "host/common/whole_number.h"

namespace host::board {

namespace ip = boost::asio::ip;

namespace {

// The result is a view into the caller's text, so it must not outlive it; blank text gives an
// empty view, which `readAddress` then refuses.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// An IPv4 address written as IPv6 (::ffff:a.b.c.d) is the IPv4 address.
ip::address plain(const ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    return ip::make_address_v4(ip::v4_mapped, address.to_v6());
  return address;
}

std::optional<ip::address> readAddress(std::string_view text) {
  text = trimmed(text);
  // A forwarded IPv6 address may be written in brackets, with or without a port.
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[::1]:80" `close` is 4, so the three characters "::1" remain; what follows the bracket
    // is dropped.
    text = text.substr(1, close - 1);
  }
  boost::system::error_code error;
  const ip::address address = ip::make_address(std::string(text), error);
  if (error) return std::nullopt;
  return plain(address);
}

}  // namespace

bool Network::contains(const ip::address& candidate) const {
  const ip::address address = plain(candidate);
  // IPv4 and IPv6 never match each other, not even with a prefix length of 0, which otherwise
  // matches the whole family.
  if (address.is_v4() != base.is_v4()) return false;
  const auto bytesOf = [](const ip::address& a) {
    std::array<unsigned char, 16> bytes{};
    if (a.is_v4()) {
      const auto four = a.to_v4().to_bytes();
      std::copy(four.begin(), four.end(), bytes.begin());
    } else {
      bytes = a.to_v6().to_bytes();
    }
    return bytes;
  };
  const auto want = bytesOf(base);
  const auto have = bytesOf(address);
  unsigned left = bits;
  for (std::size_t i = 0; left > 0; ++i) {
    const unsigned take = left >= 8 ? 8 : left;
    // A prefix of 20 takes 8, 8 and then 4 bits: the last mask is 0xFF shifted by 4, cut to 0xF0.
    // Base bits past the prefix are never compared.
    const auto mask = static_cast<unsigned char>(0xFFu << (8 - take));
    if ((want[i] & mask) != (have[i] & mask)) return false;
    left -= take;
  }
  return true;
}

std::optional<std::vector<Network>> parseNetworks(std::string_view text) {
  std::vector<Network> networks;
  for (bool more = true; more;) {
    const auto comma = text.find(',');
    more = comma != std::string_view::npos;
    const std::string_view item = trimmed(text.substr(0, comma));
    text = more ? text.substr(comma + 1) : std::string_view{};
    const auto slash = item.find('/');
    const auto address = readAddress(item.substr(0, slash));
    // An empty item, as a trailing comma leaves, is no address and refuses the whole list.
    // Brackets are for the forwarded header only.
    if (!address || item.starts_with('[')) return std::nullopt;
    // Taken after mapped addresses became IPv4, so their prefix is at most 32 too.
    const unsigned widest = address->is_v4() ? 32 : 128;
    unsigned bits = widest;
    if (slash != std::string_view::npos) {
      const auto prefix = common::parseWholeNumber<unsigned>(item.substr(slash + 1));
      if (!prefix || *prefix > widest) return std::nullopt;
      bits = *prefix;
    }
    networks.push_back(Network{*address, bits});
  }
  return networks;
}

bool TrustedProxies::trusts(const ip::address& address) const {
  for (const Network& network : networks_)
    if (network.contains(address)) return true;
  return false;
}

std::string TrustedProxies::clientOf(const ip::address& peer, std::string_view forwardedFor) const {
  const ip::address from = plain(peer);
  if (!trusts(from)) return from.to_string();
  // From the right: each trusted hop passes on what the one before it said.
  ip::address client = from;
  // With a trusted peer and "A, B, C" where only C is trusted, C is read, then B, and the walk
  // stops: A is never looked at. When every entry is trusted, the left-most is the answer.
  while (!forwardedFor.empty()) {
    const auto comma = forwardedFor.rfind(',');
    const std::string_view item =
        comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
    forwardedFor =
        comma == std::string_view::npos ? std::string_view{} : forwardedFor.substr(0, comma);
    const auto address = readAddress(item);
    if (!address) break;  // not an address: nothing left of it can be believed
    client = *address;
    if (!trusts(client)) break;
  }
  return client.to_string();
}

}  // namespace host::board
