// Who may talk to the server: the settings' addresses and ranges, and the
// test of each sender.
#include "net/lallowed_clients.h"

#include <gtest/gtest.h>

namespace vorelan {
namespace {

TEST(ParseIPv4, TakesOnlyFourPlainDecimalNumbers) {
  EXPECT_EQ(ParseIPv4("0.0.0.0"), 0u);
  // The first number lands in the highest byte: 192, 168, 1 and 20 are C0, A8, 01 and 14 in
  // hexadecimal.
  EXPECT_EQ(ParseIPv4("192.168.1.20"), 0xC0A80114u);
  EXPECT_EQ(ParseIPv4("255.255.255.255"), 0xFFFFFFFFu);
  // Leading zeros are refused along with wrong counts, spaces and signs, because some parsers read
  // such numbers as octal.
  for (const char* bad :
       {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.04", "01.2.3.4", " 1.2.3.4", "1.2.3.4 ",
        "1..3.4", "1.2.3.", "a.b.c.d", "1.2.3.-4", "::1", "1.2.3.4/24", "1000.2.3.4"}) {
    EXPECT_FALSE(ParseIPv4(bad)) << bad;
  }
}

TEST(AllowedClients, ParsesAddressesAndRangesSeparatedByCommas) {
  std::string bad;
  const auto allowed =
      TAllowedClients::Parse(" 10.0.0.5 ,192.168.1.0/24,  172.16.0.0/12,127.0.0.9/32", bad);
  ASSERT_TRUE(allowed) << bad;
  EXPECT_FALSE(allowed->AllowsEveryone());
  struct Case {
    const char* sender;
    bool allowed;
  };
  for (const Case& c : {Case{"10.0.0.5", true},
                        {"10.0.0.6", false},
                        {"192.168.1.0", true},
                        {"192.168.1.255", true},
                        {"192.168.2.1", false},
                        {"172.31.255.1", true},
                        {"172.32.0.1", false},
                        {"127.0.0.9", true},
                        {"127.0.0.1", false},
                        {"", false},
                        {"::1", false}}) {
    EXPECT_EQ(allowed->Allows(c.sender), c.allowed) << c.sender;
  }
  // Bits past the prefix are ignored; /0 is everyone by address.
  ASSERT_TRUE(TAllowedClients::Parse("10.1.2.3/8", bad));
  EXPECT_TRUE(TAllowedClients::Parse("10.1.2.3/8", bad)->Allows("10.200.0.1"));
  EXPECT_TRUE(TAllowedClients::Parse("0.0.0.0/0", bad)->Allows("8.8.8.8"));
  // A default-constructed list accepts even text that is no address, whereas the parsed list above
  // refuses "" and "::1".
  EXPECT_TRUE(TAllowedClients().Allows("anything"));
}

TEST(AllowedClients, NamesTheFirstBadItem) {
  struct Case {
    const char* text;
    const char* badItem;
  };
  // A bad item comes back without its surrounding spaces, and a semicolon separates nothing, so
  // that whole text is one item.
  for (const Case& c : {Case{"", ""},
                        {"10.0.0.1,", ""},
                        {"10.0.0.1,,10.0.0.2", ""},
                        {"10.0.0.1; 10.0.0.2", "10.0.0.1; 10.0.0.2"},
                        {"10.0.0.0/33", "10.0.0.0/33"},
                        {"10.0.0.0/", "10.0.0.0/"},
                        {"10.0.0.0/08", "10.0.0.0/08"},
                        {"10.0.0.1, tills", "tills"},
                        {"10.0.0.1 10.0.0.2", "10.0.0.1 10.0.0.2"},
                        {"*", "*"}}) {
    // An empty item is reported as "", so a non-empty start value shows that Parse really wrote
    // it.
    std::string bad = "unset";
    EXPECT_FALSE(TAllowedClients::Parse(c.text, bad)) << c.text;
    EXPECT_EQ(bad, c.badItem) << c.text;
  }
}

}  // namespace
}  // namespace vorelan
