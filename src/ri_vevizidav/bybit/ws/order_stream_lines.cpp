/*
 * Holds the log lines of Bybit's order stream as one constant table that pairs connection events
 * with a level, a target and a text. order_stream_rules points at the table, and
 * MessageBuilderBybit::log_lines hands it to the stream that runs the connection. The failed and
 * held reconnections go under reconnect_target, the other filled lines under order_stream_target,
 * so the two groups can be filtered apart.
 */
#include "ri_vevizidav/bybit/ws/order_stream_lines.h"

#include "zq_core/client/ws/stream_lines.h"

namespace ri_vevizidav::bybit::ws {

namespace {
using platform::log::Level;
using zq_core::client::ws::StreamLine;

// Shared by the heartbeat, login, subscription, unsubscription and reconnect entries below, so an
// edit here changes all five.
constexpr StreamLine sent{Level::Debug, order_stream_target, "Sent websocket message successfully"};
// Text of both released and closed, which therefore differ by level alone.
constexpr std::string_view sender_exited = "Websocket sender task has been exited";
constexpr StreamLine released{Level::Warn, order_stream_target, sender_exited};
// The stream closed as asked (a run's end, a trader closed): an ordinary end.
constexpr StreamLine closed{Level::Info, order_stream_target, sender_exited};
constexpr std::string_view reconnect_target = "bybit::ws::client::private";
}  // namespace

// The designated initialisers must follow the order in which StreamLines declares its members, or
// the table does not compile. Entries given as {} carry no text of their own. withheld_login is a
// fixed text with the login's arguments already left out, and close_failed reuses closed, so a
// close that fails is also told at Info.
const zq_core::client::ws::StreamLines order_stream_lines{
    .connecting = {Level::Info, order_stream_target, "Connecting to {2}..."},
    .connect_failed = {},
    .connected = {Level::Info, order_stream_target, "Connected to {2}"},
    .sending = {Level::Debug, order_stream_target, "Sending websocket message: {1}"},
    .withheld_login = R"(Text("{\"args\":[<withheld>],\"op\":\"auth\"}"))",
    .sent_heartbeat = sent,
    .sent_authentication = sent,
    .sent_subscription = sent,
    .sent_unsubscription = sent,
    .sent_reconnect = sent,
    .send_failed = {Level::Error, order_stream_target, "Failed to send websocket message: {1}"},
    .heartbeat_queued = {Level::Debug, order_stream_target, "Sent heartbeat"},
    .received = {Level::Debug, order_stream_target, "Received message: {2}"},
    .received_ping = {Level::Debug, order_stream_target, "Received PING frame: {1}"},
    .sent_pong = {Level::Debug, order_stream_target, "Responded with an empty PONG frame"},
    .received_pong = {Level::Debug, order_stream_target, "Received PONG frame: {1}"},
    .received_close = {Level::Warn, order_stream_target, "Connection closed (received CLOSE frame): {1}"},
    .dropped = {Level::Warn, order_stream_target, "Connection closed: {1}"},
    .released = released,
    .reconnect_failed = {Level::Error, reconnect_target, "Failed to reconnect (attempt {1}): {2}; trying again in {3}"},
    .reconnect_held = {Level::Warn, reconnect_target,
                       "The connection dropped {1} after it opened: reconnecting in {2}, the waits growing until one "
                       "stays up"},
    .stalled = {Level::Warn, order_stream_target, "Connection stalled: nothing received for {1}"},
    .no_answer = {},
    .login_refused = {Level::Error, order_stream_target, "Login refused by Bybit: {1}"},
    .subscription_refused = {Level::Error, order_stream_target, "Request refused by Bybit: {1}"},
    .resubscribing = {},
    .subscribed = {},
    .topic_refused = {Level::Error, order_stream_target, "Request refused by Bybit: {2}"},
    .topic_timeout = {},
    .unsubscribed = {},
    .closed = closed,
    .close_failed = closed,
    .refused_at_reconnect = {Level::Warn, order_stream_target,
                             "The order stream's subscription of {1} was refused by Bybit as it reconnected ({2}): it "
                             "goes on with the order records, and the fills they tell that no execution explains are "
                             "asked over REST; {1} is asked again at each reconnection"},
};

}  // namespace ri_vevizidav::bybit::ws
