// Request assembly alone: parts joined per sender, bad numbers and counts
// refused without harm to what is under way, and the bounds on what the
// assemblies hold.
#include "net/lrequest_assembly.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorelan {
namespace {

using TFault = TRequestAssembly::TFault;

// Adds each datagram for Sender; the joined requests that completed.
std::vector<std::string> AddAll(TRequestAssembly& Assembly, const std::string& Sender,
                                const std::vector<std::string>& Datagrams) {
  std::vector<std::string> joined;
  for (const std::string& d : Datagrams) {
    TRequestAssembly::TAdded added = Assembly.Add(d, Sender);
    EXPECT_EQ(added.Fault, TFault::None) << d;
    if (added.Complete) joined.push_back(added.Joined);
  }
  return joined;
}

TEST(RequestAssembly, PartsAreJoinedInOrderSkippingTheFourthFieldOfLaterParts) {
  TRequestAssembly assembly;
  // A part 1 restarts the assembly: the early part 2 is lost.
  EXPECT_EQ(AddAll(assembly, "s", {"partiel;2;3;X;bb", "partiel;1;3;X;aa", "partiel;3;3;X;cc"}),
            std::vector<std::string>{});
  EXPECT_EQ(assembly.Count(), 1u);
  EXPECT_EQ(AddAll(assembly, "s", {"partiel;2;3;X;bb"}), std::vector<std::string>{"X;aabbcc"});
  EXPECT_EQ(assembly.Count(), 0u);
  EXPECT_EQ(assembly.Bytes(), 0u);
}

TEST(RequestAssembly, APartSentAgainReplacesItsSlotAndPiecesKeepTheirSemicolons) {
  TRequestAssembly assembly;
  EXPECT_EQ(
      AddAll(assembly, "s", {"partiel;1;2;CMD;a;b", "partiel;1;2;CMD;A;B", "partiel;2;2;CMD;;c;d"}),
      std::vector<std::string>{"CMD;A;B;c;d"});
}

TEST(RequestAssembly, AnEmptyPieceLeavesTheAssemblyIncomplete) {
  TRequestAssembly assembly;
  EXPECT_TRUE(
      AddAll(assembly, "s", {"partiel;1;2;X;a", "partiel;2;2;X;", "partiel;2;2;X"}).empty());
  EXPECT_EQ(assembly.Count(), 1u);
}

TEST(RequestAssembly, SendersAssembleApartAndAWholeRequestDropsOnlyItsOwn) {
  TRequestAssembly assembly;
  AddAll(assembly, "10.0.0.1:1000", {"partiel;1;2;A;1"});
  AddAll(assembly, "10.0.0.1:1001", {"partiel;1;2;B;3"});
  AddAll(assembly, "10.0.0.2:1", {"partiel;1;2;C;5"});
  assembly.Drop("10.0.0.2:1");
  EXPECT_EQ(AddAll(assembly, "10.0.0.1:1000", {"partiel;2;2;A;2"}),
            std::vector<std::string>{"A;12"});
  EXPECT_EQ(AddAll(assembly, "10.0.0.1:1001", {"partiel;2;2;B;4"}),
            std::vector<std::string>{"B;34"});
  EXPECT_TRUE(AddAll(assembly, "10.0.0.2:1", {"partiel;2;2;C;6"}).empty());
}

TEST(RequestAssembly, BadPartNumbersAreFaultsAndChangeNoSlot) {
  TRequestAssembly assembly;
  AddAll(assembly, "s", {"partiel;1;3;X;aa"});
  for (const std::string number : {"0", "4", "-1", "02", "x", ""}) {
    const TRequestAssembly::TAdded added = assembly.Add("partiel;" + number + ";3;X;zz", "s");
    EXPECT_FALSE(added.Complete) << number;
    EXPECT_EQ(added.Fault, TFault::BadNumber) << number;
    EXPECT_EQ(added.Value, number);
    EXPECT_EQ(added.RangeEnd, 2);
  }
  EXPECT_EQ(AddAll(assembly, "s", {"partiel;2;3;X;bb", "partiel;3;3;X;cc"}),
            std::vector<std::string>{"X;aabbcc"});
}

TEST(RequestAssembly, BadPartCountsAreRefusedBeforeAnythingIsAllocated) {
  TRequestAssembly assembly;
  AddAll(assembly, "a", {"partiel;1;2;X;aa"});
  const size_t bytes = assembly.Bytes();
  for (const std::string count :
       {"0", "-3", "abc", "", "1001", "99999999999999999999999", "1e3", "+5", "007"}) {
    for (const char* sender : {"a", "new"}) {
      const TRequestAssembly::TAdded added = assembly.Add("partiel;1;" + count + ";Y;junk", sender);
      EXPECT_EQ(added.Fault, TFault::BadCount) << count;
      EXPECT_EQ(added.Value, count);
      EXPECT_EQ(added.RangeEnd, CONST_MAX_REQUEST_PARTS);
    }
    EXPECT_EQ(assembly.Count(), 1u) << count;
    EXPECT_EQ(assembly.Bytes(), bytes) << count;
  }
  // The assembly in progress was left alone.
  EXPECT_EQ(AddAll(assembly, "a", {"partiel;2;2;X;bb"}), std::vector<std::string>{"X;aabb"});
}

TEST(RequestAssembly, WhenAssembliesAreFullTheLongestWaitingGoes) {
  TRequestAssembly assembly;
  assembly.SetLimits(3, 1u << 30);
  for (const char* sender : {"1", "2", "3"}) AddAll(assembly, sender, {"partiel;1;2;X;p"});
  AddAll(assembly, "9", {"partiel;2;2;X;ignored"});  // no part 1 yet: 1 goes
  AddAll(assembly, "2", {"partiel;1;2;X;q"});        // 2 restarts: newest now
  AddAll(assembly, "4", {"partiel;1;2;X;r"});        // 3 (oldest) goes
  EXPECT_EQ(assembly.Count(), 3u);
  EXPECT_EQ(AddAll(assembly, "2", {"partiel;2;2;X;end"}), std::vector<std::string>{"X;qend"});
  EXPECT_TRUE(AddAll(assembly, "3", {"partiel;2;2;X;end"}).empty());
  EXPECT_EQ(AddAll(assembly, "4", {"partiel;2;2;X;end"}), std::vector<std::string>{"X;rend"});

  assembly.SetLimits(0, 1u << 30);  // at least one is always allowed
  AddAll(assembly, "5", {"partiel;1;2;X;a"});
  AddAll(assembly, "6", {"partiel;1;2;X;b"});
  EXPECT_EQ(assembly.Count(), 1u);
}

TEST(RequestAssembly, TheTotalSizeOfAssembliesIsBounded) {
  TRequestAssembly assembly;
  const size_t limit = 200000;
  assembly.SetLimits(100, limit);
  const std::string piece(30000, 'p');
  for (int sender = 1; sender <= 20; ++sender) {
    AddAll(assembly, std::to_string(sender), {"partiel;1;3;X;" + piece});
    EXPECT_LE(assembly.Bytes(), limit);
  }
  // The newest survives and completes.
  const std::vector<std::string> joined =
      AddAll(assembly, "20", {"partiel;2;3;X;" + piece, "partiel;3;3;X;" + piece});
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].size(), 2 + 3 * piece.size());
  // One assembly larger than the whole bound is dropped.
  AddAll(assembly, "21", {"partiel;1;9;X;" + std::string(limit + 1, 'z')});
  EXPECT_LE(assembly.Bytes(), limit);
  EXPECT_EQ(assembly.Bytes() == 0, assembly.Count() == 0);
}

}  // namespace
}  // namespace vorelan
