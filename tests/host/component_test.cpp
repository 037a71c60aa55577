/*
 * Tests Component ownership. add<T> builds a child that the component owns, components() lists the
 * direct children in the order they were added, and findComponent searches only direct children by
 * name. Destroying a component frees its children, last added first. destroyOwned frees one direct
 * child early, expires its lifetime() weak pointer and leaves its siblings alone.
 */
#include "ui/component.h"

#include <gtest/gtest.h>

namespace quorvel::ui {
namespace {

struct Probe : Component {
  Probe(Component* owner, std::string name, std::vector<std::string>* log)
      : Component(owner, name), log(log) {}
  // Logs the name when destroyed, so the log records the order of destruction.
  ~Probe() override { log->push_back(name()); }
  std::vector<std::string>* log;
};

TEST(Component, OwnsChildrenInOrderAndFreesLastFirst) {
  std::vector<std::string> log;
  {
    Component root(nullptr, "Root");
    auto& a = root.add<Probe>("A", &log);
    a.add<Probe>("A1", &log);
    root.add<Probe>("B", &log);
    ASSERT_EQ(root.components().size(), 2u);
    EXPECT_EQ(root.findComponent("B")->owner(), &root);
    EXPECT_EQ(root.findComponent("A1"), nullptr);  // only direct children
  }
  // B goes before A. A's own destructor logs before its child A1 is freed.
  EXPECT_EQ(log, (std::vector<std::string>{"B", "A", "A1"}));
}

TEST(Component, AnOwnerFreesOneOfItsOwnBeforeItsTime) {
  std::vector<std::string> log;
  Component root(nullptr, "Root");
  auto& a = root.add<Probe>("A", &log);
  a.add<Probe>("A1", &log);
  auto& b = root.add<Probe>("B", &log);
  const std::weak_ptr<const void> aLife = a.lifetime(), bLife = b.lifetime();
  Component stranger(nullptr, "Stranger");
  const Component* aAddress = &a;

  // A component the root does not own is refused and nothing is freed.
  EXPECT_FALSE(root.destroyOwned(&stranger));
  EXPECT_TRUE(root.destroyOwned(&a));
  EXPECT_EQ(log, (std::vector<std::string>{"A", "A1"}));
  EXPECT_TRUE(aLife.expired());
  EXPECT_FALSE(bLife.expired());
  ASSERT_EQ(root.components().size(), 1u);
  EXPECT_EQ(root.components()[0].get(), &b);
  EXPECT_FALSE(root.destroyOwned(aAddress)) << "a second time: no longer one of root's";
}

}  // namespace
}  // namespace quorvel::ui
