/*
 * Exercises method calls between the two ends of one host inside a single process. The fixture
 * gives tests an application-side messenger and, through the registrar handle captured at
 * registration, a plug-in-side one; channels with the same name on both sides talk to each other.
 * Calls record their answer in a shared Outcome, and nothing arrives until the event loop runs, so
 * tests send first, then pump until the outcome's kind is filled, then check it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "host/support/qt_test_app.h"
#include "qrw_host/host.h"
#include "qrw_host_client/method_channel.h"
#include "qrw_host_client/plugin_registrar.h"
#include "qrw_host_client/standard_method_codec.h"

namespace qrw::host {
namespace {

// What a caller saw of one method call.
struct Outcome {
    std::string kind; // empty until answered
    Value value;
    std::string code;
};

// Turns whichever of the three answers arrives into a kind string plus its value or code. The
// callbacks share ownership of the outcome, so an answer that comes after the test's own pointer
// is gone still writes to live memory.
std::unique_ptr<MethodResult> recordInto(std::shared_ptr<Outcome> outcome)
{
    return std::make_unique<MethodResultFunctions>(
        [outcome](const Value& v) {
            *outcome = {"success", v, {}};
        },
        [outcome](const std::string& code, const std::string&, const Value&) {
            *outcome = {"error", {}, code};
        },
        [outcome] {
            *outcome = {"notImplemented", {}, {}};
        });
}

// Set while SetUp registers the plug-in and read by pluginSide(). It is not cleared in TearDown,
// so it must not be used once the host is gone.
QrwPluginRegistrarRef g_registrar = nullptr;
void keepRegistrar(QrwPluginRegistrarRef registrar)
{
    g_registrar = registrar;
}

// A host with an in-process plug-in end, so both directions can be driven.
class MessengerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before the host, since the pumping in the tests runs
        // its event loop.
        test::testApplication();
        m_host = std::make_unique<Host>();
        m_host->registerPlugin("test", keepRegistrar);
        m_app = std::make_unique<BinaryMessenger>(m_host->messenger());
    }
    void TearDown() override
    {
        // The messenger was built from the host's own messenger, so it goes first. A test that
        // already reset both is fine: resetting an empty unique_ptr does nothing.
        m_app.reset();
        m_host.reset();
    }
    BinaryMessenger& pluginSide() { return PluginRegistrar::forHandle(g_registrar).messenger(); }

    std::unique_ptr<Host> m_host;
    std::unique_ptr<BinaryMessenger> m_app;
};

// The handlers are crossed: "ping" leaves through toPlugin and lands in the handler set on toApp,
// which echoes its argument 7, while "pong" travels the other way and gets "from app". The log
// also fixes the order, as ping was sent first.
TEST_F(MessengerTest, DeliversBothWaysAfterTheSendReturns)
{
    MethodChannel toPlugin(*m_app, "ch");
    MethodChannel toApp(pluginSide(), "ch");
    std::vector<std::string> log;
    toPlugin.setMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        log.push_back("app got " + call.method);
        result->success(Value("from app"));
    });
    toApp.setMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        log.push_back("plugin got " + call.method);
        result->success(call.arguments);
    });

    auto a = std::make_shared<Outcome>();
    auto b = std::make_shared<Outcome>();
    toPlugin.invokeMethod("ping", Value(7), recordInto(a));
    toApp.invokeMethod("pong", Value(), recordInto(b));
    EXPECT_TRUE(log.empty()) << "a handler ran on the sender's stack";
    ASSERT_TRUE(test::pumpUntil([&] { return !a->kind.empty() && !b->kind.empty(); }));
    EXPECT_EQ(log, (std::vector<std::string>{"plugin got ping", "app got pong"}));
    EXPECT_EQ(a->value, Value(7));
    EXPECT_EQ(b->value, Value("from app"));
}

// Two routes to the same answer: the channel "nobody" has no handler at all, while the handler of
// "served" destroys its result unused, and that destruction must still answer the caller.
TEST_F(MessengerTest, AnswersNotImplementedWhenNobodyServesOrAnswers)
{
    MethodChannel served(pluginSide(), "served");
    served.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult>) {
        // drops the result without answering
    });
    MethodChannel unserved(*m_app, "nobody");
    MethodChannel dropped(*m_app, "served");
    auto a = std::make_shared<Outcome>();
    auto b = std::make_shared<Outcome>();
    unserved.invokeMethod("x", Value(), recordInto(a));
    dropped.invokeMethod("x", Value(), recordInto(b));
    ASSERT_TRUE(test::pumpUntil([&] { return !a->kind.empty() && !b->kind.empty(); }));
    EXPECT_EQ(a->kind, "notImplemented");
    EXPECT_EQ(b->kind, "notImplemented");
}

TEST_F(MessengerTest, AReplyMayComeLater)
{
    MethodChannel plugin(pluginSide(), "later");
    std::unique_ptr<MethodResult> kept;
    plugin.setMethodCallHandler(
        [&](const MethodCall&, std::unique_ptr<MethodResult> result) { kept = std::move(result); });
    MethodChannel app(*m_app, "later");
    auto outcome = std::make_shared<Outcome>();
    app.invokeMethod("wait", Value(), recordInto(outcome));
    ASSERT_TRUE(test::pumpUntil([&] { return kept != nullptr; }));
    // Gives a wrongly sent early answer the chance to arrive before the check that the outcome is
    // still empty. The handler has returned by now, but the result lives on in `kept`.
    m_host->runPendingTasks();
    EXPECT_TRUE(outcome->kind.empty());
    kept->error("late");
    kept->success(Value(1)); // a second answer is ignored
    ASSERT_TRUE(test::pumpUntil([&] { return !outcome->kind.empty(); }));
    EXPECT_EQ(outcome->kind, "error");
    EXPECT_EQ(outcome->code, "late");
}

TEST_F(MessengerTest, AnAnswerFromAnotherThreadArrivesOnTheUiThread)
{
    MethodChannel plugin(pluginSide(), "worker");
    std::thread worker;
    plugin.setMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        // The thread owns the result and a copy of the arguments, because `call` is only a
        // reference that need not outlive the handler.
        worker =
            std::thread([result = std::move(result), value = call.arguments]() mutable { result->success(value); });
    });
    MethodChannel app(*m_app, "worker");
    std::thread::id repliedOn;
    auto outcome = std::make_shared<Outcome>();
    app.invokeMethod("echo", Value(ValueList{Value(1), Value("two")}),
                     std::make_unique<MethodResultFunctions>(
                         [&, outcome](const Value& v) {
                             repliedOn = std::this_thread::get_id();
                             *outcome = {"success", v, {}};
                         },
                         nullptr, nullptr));
    ASSERT_TRUE(test::pumpUntil([&] { return !outcome->kind.empty(); }));
    // The handler has assigned `worker` by the time an answer is in, so it is joinable here.
    // Destroying a std::thread that was not joined would end the process.
    worker.join();
    EXPECT_EQ(repliedOn, std::this_thread::get_id());
    EXPECT_EQ(outcome->value, Value(ValueList{Value(1), Value("two")}));
}

TEST_F(MessengerTest, AnswersAMalformedCallWithAnError)
{
    MethodChannel plugin(pluginSide(), "raw");
    bool called = false;
    plugin.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult>) { called = true; });
    const std::vector<std::uint8_t> garbage{0x06, 0x09, 'x'};
    auto outcome = std::make_shared<Outcome>();
    // Sending through the messenger skips the channel's encoding, so the plug-in's channel
    // receives bytes that are no valid call. The reply is an ordinary envelope, decoded by hand
    // into the same kind of recorder.
    m_app->send("raw", garbage, [outcome](std::span<const std::uint8_t> reply) {
        auto result = recordInto(outcome);
        StandardMethodCodec::decodeEnvelope(reply, *result);
    });
    ASSERT_TRUE(test::pumpUntil([&] { return !outcome->kind.empty(); }));
    EXPECT_FALSE(called);
    EXPECT_EQ(outcome->code, MethodChannel::kMalformedCall);
}

// Stores the response handle through userData, which must point to a QrwMessageResponse pointer,
// and sends no reply. The call therefore stays open.
void keepResponse(QrwMessengerRef, const QrwMessage* message, void* userData)
{
    *static_cast<QrwMessageResponse**>(userData) = message->response;
}

TEST_F(MessengerTest, ShutdownAnswersCallsThatAreStillOpen)
{
    QrwMessageResponse* owed = nullptr;
    QrwMessengerSetCallback(QrwPluginRegistrarGetMessenger(g_registrar), "open", keepResponse, &owed);
    auto outcome = std::make_shared<Outcome>();
    MethodChannel app(*m_app, "open");
    app.invokeMethod("wait", Value(), recordInto(outcome));
    ASSERT_TRUE(test::pumpUntil([&] { return owed != nullptr; }));
    // No pumping follows, so the open call must be answered by the time the host's destructor has
    // returned.
    m_app.reset();
    m_host.reset();
    EXPECT_EQ(outcome->kind, "notImplemented");
}

} // namespace
} // namespace qrw::host
