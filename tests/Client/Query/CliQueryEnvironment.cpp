// Every client test runs with the client-state modules' queries of the
// modules above them installed, as the program installs them at start-up
// (MainRegisterNetworkHooks); tests that want other answers replace a
// module's world as before.
#include <gtest/gtest.h>

#include "Client/Query/CliQueryApi.h"

namespace {

class CliQueryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { CliQueryInstall(); }
};

[[maybe_unused]] ::testing::Environment *const g_cliQueryEnvironment =
    ::testing::AddGlobalTestEnvironment(new CliQueryEnvironment);

}  // namespace
