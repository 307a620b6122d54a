// Per-context module slots. The tests use slots that no module registers
// (4, 7, 13, 18, 20) and unregister what they register.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Base/files/RtlApi.h"
#include "TestSupport/TestSupport.h"

namespace {

std::vector<std::string> g_calls;

struct PropSlots : testing::Test {
    void TearDown() override {
        for (uint32_t slot : {4u, 7u, 13u, 18u, 20u}) {
            PropRegisterCreate(slot, nullptr);
            PropRegisterDestroy(slot, nullptr);
        }
        PropSetContext(nullptr);
        g_calls.clear();
    }
};

// Create functions record the slot and the context they run in; slot 7 also
// reads slot 4, which was built before it.
void *Create4() {
    g_calls.push_back("create4");
    return reinterpret_cast<void *>(uintptr_t(0x40));
}
void *Create7() {
    g_calls.push_back("create7 sees " + std::to_string(reinterpret_cast<uintptr_t>(PropGet(4))));
    return PropGetContext();  // the context being built
}
void *Create13() {
    g_calls.push_back("create13");
    return nullptr;  // an empty slot: its destroy function is not called
}
void Destroy4(void *value) {
    g_calls.push_back("destroy4 " + std::to_string(reinterpret_cast<uintptr_t>(value)));
}
void Destroy7(void *value) {
    // Runs with the dying context current.
    g_calls.push_back(std::string("destroy7 current=") + (value == PropGetContext() ? "self" : "other"));
}
void Destroy13(void *) {
    g_calls.push_back("destroy13");
}

TEST_F(PropSlots, ContextsBuildAscendingAndTearDownDescending) {
    PropRegisterCreate(4, Create4);
    PropRegisterCreate(7, Create7);
    PropRegisterCreate(13, Create13);
    PropRegisterDestroy(4, Destroy4);
    PropRegisterDestroy(7, Destroy7);
    PropRegisterDestroy(13, Destroy13);

    CPropContext *outer = PropContextCreate(kPropNoCreate);
    PropSetContext(outer);
    CPropContext *context = PropContextCreate(kPropInteractive);
    EXPECT_EQ(PropGetContext(), outer);  // the caller's context is unchanged
    EXPECT_EQ(g_calls, (std::vector<std::string>{"create4", "create7 sees 64", "create13"}));
    EXPECT_EQ(context->slots[7], context);
    EXPECT_EQ(context->flags, 0u);

    g_calls.clear();
    PropContextDestroy(context);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"destroy7 current=self", "destroy4 64"}));
    EXPECT_EQ(PropGetContext(), outer);
    PropContextDestroy(outer);
}

TEST_F(PropSlots, EmptyContextRunsNoFunctions) {
    PropRegisterCreate(4, Create4);
    PropRegisterDestroy(4, Destroy4);
    CPropContext *context = PropContextCreate(kPropNoCreate);
    for (void *slot : context->slots)
        EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(context->flags, 1u);
    PropContextDestroy(context);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(PropSlots, DestroyingTheCurrentContextLeavesTheThreadWithout) {
    CPropContext *context = PropContextCreate(0);
    PropSetContext(context);
    PropSet(18, context);
    EXPECT_EQ(PropGet(18), context);
    EXPECT_EQ(PropIsInteractive(), 0u);
    PropContextDestroy(context);
    EXPECT_EQ(PropGetContext(), nullptr);
    EXPECT_EQ(PropGet(18), nullptr);  // the default context's slot
}

TEST_F(PropSlots, ThreadsWithoutAContextShareTheDefault) {
    EXPECT_EQ(PropIsInteractive(), 1u);  // the default context is interactive
    int marker = 0;
    std::thread([&] {
        EXPECT_EQ(PropGetContext(), nullptr);
        PropSet(20, &marker);
    }).join();
    EXPECT_EQ(PropGet(20), &marker);
    // A thread with its own context does not see the default's slot.
    CPropContext *context = PropContextCreate(kPropNoCreate);
    std::thread([&] {
        PropSetContext(context);
        EXPECT_EQ(PropGet(20), nullptr);
    }).join();
    PropContextDestroy(context);
    PropSet(20, nullptr);
}

TEST_F(PropSlots, AllOnesContextReadsAsNoContext) {
    PropSetContext(kPropNoContext);
    EXPECT_EQ(PropGet(4), nullptr);
    EXPECT_EQ(PropIsInteractive(), 0u);
    EXPECT_ASSERTS(PropSet(4, nullptr));
    PropSetContext(nullptr);
    EXPECT_ASSERTS(PropGet(kPropSlots));
    EXPECT_ASSERTS(PropRegisterCreate(kPropSlots, Create4));
}

void ExitDestroy13(void *value) {
    fprintf(stderr, "teardown13 %s;", static_cast<const char *>(value));
}
void ExitDestroy20(void *value) {
    fprintf(stderr, "teardown20 %s;", static_cast<const char *>(value));
    // Runs before the slots below it are torn down.
    fprintf(stderr, "slot13 still %s;", PropGet(13) ? "set" : "empty");
}

TEST(PropExit, TheDefaultContextIsTornDownAtExitInDescendingOrder) {
    EXPECT_EXIT(
        {
            PropRegisterDestroy(13, ExitDestroy13);
            PropRegisterDestroy(20, ExitDestroy20);
            PropSet(13, const_cast<char *>("a"));
            PropSet(20, const_cast<char *>("b"));
            exit(0);
        },
        testing::ExitedWithCode(0), "teardown20 b;slot13 still set;teardown13 a;");
}

}  // namespace
