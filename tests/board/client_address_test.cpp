// Whose address a request carries: --trusted-proxy's networks, and X-Forwarded-For believed only
// from a peer inside them.
#include "host/board/client_address.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::board::parseNetworks;
using host::board::TrustedProxies;

boost::asio::ip::address at(const char* text) {
  return boost::asio::ip::make_address(text);
}

TEST(ClientAddress, NetworksAreReadAsWrittenAndAnythingElseIsRefused) {
  const auto networks = parseNetworks("10.0.0.0/8, 192.0.2.7,2001:db8::/32,::1");
  ASSERT_TRUE(networks);
  ASSERT_EQ(networks->size(), 4u);
  EXPECT_EQ((*networks)[0].bits, 8u);
  EXPECT_EQ((*networks)[1].bits, 32u);
  EXPECT_EQ((*networks)[2].bits, 32u);
  EXPECT_EQ((*networks)[3].bits, 128u);
  for (const char* bad : {"", ",", "10.0.0.0/33", "::/129", "10.0.0.0/", "10.0.0.0/8x",
                          "host.example", "10.0.0.1,", "[::1]", "10.0.0.0/-1"})
    EXPECT_FALSE(parseNetworks(bad)) << bad;
}

TEST(ClientAddress, OnlyATrustedPeerSpeaksForItsClient) {
  const TrustedProxies proxies(*parseNetworks("127.0.0.1,10.1.0.0/16,fd00:1::/64"));
  struct Case {
    const char* peer;
    const char* forwardedFor;
    const char* client;
  };
  const Case cases[] = {
      // Anyone else's header is not read.
      {"198.51.100.4", "203.0.113.9", "198.51.100.4"},
      {"10.2.0.1", "203.0.113.9", "10.2.0.1"},
      {"fd00:2::1", "203.0.113.9", "fd00:2::1"},
      // A proxy's: the right-most address that is not a proxy, whatever the client wrote left.
      {"127.0.0.1", "203.0.113.9", "203.0.113.9"},
      {"127.0.0.1", "6.6.6.6, 203.0.113.9", "203.0.113.9"},
      {"127.0.0.1", "6.6.6.6, 203.0.113.9, 10.1.4.4", "203.0.113.9"},
      {"fd00:1::7", "2001:db8::5", "2001:db8::5"},
      {"::ffff:127.0.0.1", "[2001:db8::6]", "2001:db8::6"},
      {"127.0.0.1", " 203.0.113.9 ,", "127.0.0.1"},
      // Nothing, or something that is no address: the proxy's own.
      {"127.0.0.1", "", "127.0.0.1"},
      {"127.0.0.1", "unknown", "127.0.0.1"},
      {"127.0.0.1", "10.1.9.9", "10.1.9.9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(proxies.clientOf(at(c.peer), c.forwardedFor), c.client)
        << c.peer << " forwarding '" << c.forwardedFor << "'";
  EXPECT_EQ(TrustedProxies().clientOf(at("127.0.0.1"), "203.0.113.9"), "127.0.0.1");
}

}  // namespace
