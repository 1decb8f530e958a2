/*
 * Builds, reads and compares message values, each held in one variant. The factories pick the
 * alternative, kind derives the kind from the variant's index, and the typed readers go through
 * expect, which throws TypeError on another kind. Lists, maps and sets sit behind pointers to
 * const, so copies of a message can share them. hasShape lets a handler check a map's keys and
 * kinds first, after which reading those entries by their kinds cannot throw.
 */
#include "worker_message.h"

#include "app_errors.h"

#include <algorithm>

namespace qrw {

namespace {

const char* kindName(MessageKind kind)
{
    switch (kind) {
    case MessageKind::null:
        return "null";
    case MessageKind::integer:
        return "integer";
    case MessageKind::real:
        return "real";
    case MessageKind::boolean:
        return "boolean";
    case MessageKind::text:
        return "text";
    case MessageKind::list:
        return "list";
    case MessageKind::map:
        return "map";
    case MessageKind::set:
        return "set";
    case MessageKind::enumValue:
        return "enum value";
    case MessageKind::port:
        return "port";
    case MessageKind::object:
        return "object";
    }
    return "?";
}

} // namespace

// False for a port without a core; otherwise the answer is that of deliver.
bool SendPort::send(WorkerMessage message) const
{
    return m_core && m_core->deliver(std::move(message));
}

WorkerMessage WorkerMessage::integer(std::int64_t value)
{
    // The alternative is named outright, so the variant's converting constructor has no say in
    // which type is held.
    return WorkerMessage(Value(std::in_place_type<std::int64_t>, value));
}

WorkerMessage WorkerMessage::real(double value)
{
    return WorkerMessage(Value(std::in_place_type<double>, value));
}

WorkerMessage WorkerMessage::boolean(bool value)
{
    return WorkerMessage(Value(std::in_place_type<bool>, value));
}

WorkerMessage WorkerMessage::text(std::string value)
{
    return WorkerMessage(Value(std::in_place_type<std::string>, std::move(value)));
}

WorkerMessage WorkerMessage::list(List values)
{
    return WorkerMessage(Value(std::make_shared<const List>(std::move(values))));
}

WorkerMessage WorkerMessage::map(Map values)
{
    return WorkerMessage(Value(std::make_shared<const Map>(std::move(values))));
}

WorkerMessage WorkerMessage::set(List values)
{
    List unique;
    // Each value is compared with those already kept, so the first of equal ones stays: 3, 1, 3
    // becomes 3, 1. The cost grows with the square of the size. operator== relies on this for
    // sets.
    for (auto& v : values) {
        if (std::find(unique.begin(), unique.end(), v) == unique.end()) {
            unique.push_back(std::move(v));
        }
    }
    return WorkerMessage(Value(SetTag{std::make_shared<const List>(std::move(unique))}));
}

WorkerMessage WorkerMessage::enumValue(std::string enumName, std::int64_t index)
{
    return WorkerMessage(Value(MessageEnum{std::move(enumName), index}));
}

WorkerMessage WorkerMessage::port(SendPort port)
{
    return WorkerMessage(Value(std::move(port)));
}

MessageKind WorkerMessage::kind() const
{
    // Indexed by the variant's position, so it must list the kinds in the order of Value's
    // alternatives: a text is alternative 4 and kinds[4] is text. A new alternative needs its kind
    // at the same place here.
    constexpr MessageKind kinds[] = {MessageKind::null,    MessageKind::integer, MessageKind::real,
                                     MessageKind::boolean, MessageKind::text,    MessageKind::list,
                                     MessageKind::map,     MessageKind::set,     MessageKind::enumValue,
                                     MessageKind::port,    MessageKind::object};
    return kinds[m_value.index()];
}

bool WorkerMessage::isText(std::string_view value) const
{
    const auto* text = std::get_if<std::string>(&m_value);
    return text != nullptr && *text == value;
}

namespace {

// T alone decides what is accepted; wanted and actual go into the error text. The reference points
// into the value read from, so it lasts no longer than that value.
template <typename T, typename V>
const T& expect(const V& value, MessageKind wanted, MessageKind actual)
{
    const T* held = std::get_if<T>(&value);
    if (held == nullptr) {
        throw TypeError(std::string("Expected a message ") + kindName(wanted) + ", found " + kindName(actual));
    }
    return *held;
}

} // namespace

std::int64_t WorkerMessage::asInteger() const
{
    return expect<std::int64_t>(m_value, MessageKind::integer, kind());
}

double WorkerMessage::asReal() const
{
    return expect<double>(m_value, MessageKind::real, kind());
}

bool WorkerMessage::asBoolean() const
{
    return expect<bool>(m_value, MessageKind::boolean, kind());
}

const std::string& WorkerMessage::asText() const
{
    return expect<std::string>(m_value, MessageKind::text, kind());
}

const WorkerMessage::List& WorkerMessage::asList() const
{
    return *expect<std::shared_ptr<const List>>(m_value, MessageKind::list, kind());
}

const WorkerMessage::Map& WorkerMessage::asMap() const
{
    return *expect<std::shared_ptr<const Map>>(m_value, MessageKind::map, kind());
}

const WorkerMessage::List& WorkerMessage::asSet() const
{
    return *expect<SetTag>(m_value, MessageKind::set, kind()).values;
}

const MessageEnum& WorkerMessage::asEnum() const
{
    return expect<MessageEnum>(m_value, MessageKind::enumValue, kind());
}

const SendPort& WorkerMessage::asPort() const
{
    return expect<SendPort>(m_value, MessageKind::port, kind());
}

const WorkerMessage* WorkerMessage::find(std::string_view key) const
{
    const auto* map = std::get_if<std::shared_ptr<const Map>>(&m_value);
    if (map == nullptr) {
        return nullptr;
    }
    // Map compares with std::less<>, so the key is looked up without making a string of it.
    const auto it = (*map)->find(key);
    return it == (*map)->end() ? nullptr : &it->second;
}

bool WorkerMessage::operator==(const WorkerMessage& other) const
{
    // Values of different kinds are unequal before anything is read, so integer 1 differs from
    // real 1.0, and the readers below cannot throw.
    if (m_value.index() != other.m_value.index()) {
        return false;
    }
    switch (kind()) {
    case MessageKind::null:
        return true;
    case MessageKind::integer:
        return asInteger() == other.asInteger();
    // Compared as doubles: 0.0 equals -0.0, and a NaN is unequal even to itself.
    case MessageKind::real:
        return asReal() == other.asReal();
    case MessageKind::boolean:
        return asBoolean() == other.asBoolean();
    case MessageKind::text:
        return asText() == other.asText();
    case MessageKind::list:
        return asList() == other.asList();
    case MessageKind::map:
        return asMap() == other.asMap();
    case MessageKind::set: {
        const List& a = asSet();
        const List& b = other.asSet();
        // Neither set holds equal elements twice, so with equal sizes one direction is enough: for
        // {1, 2} and {2, 3} the 1 is not found.
        return a.size() == b.size() && std::all_of(a.begin(), a.end(), [&b](const WorkerMessage& v) {
                   return std::find(b.begin(), b.end(), v) != b.end();
               });
    }
    case MessageKind::enumValue:
        return asEnum() == other.asEnum();
    case MessageKind::port:
        return asPort() == other.asPort();
    case MessageKind::object:
        // The same object, shared by copies of one message.
        return std::get<ObjectTag>(m_value).value == std::get<ObjectTag>(other.m_value).value;
    }
    return false;
}

bool hasShape(const WorkerMessage& message, std::initializer_list<MessageField> shape)
{
    // With the sizes equal and each key of the shape found, the map has no further keys. This
    // holds while the shape names no key twice.
    if (!message.is(MessageKind::map) || message.asMap().size() != shape.size()) {
        return false;
    }
    return std::all_of(shape.begin(), shape.end(), [&message](const MessageField& field) {
        const WorkerMessage* value = message.find(field.key);
        if (value == nullptr || value->kind() != field.kind) {
            return false;
        }
        // An empty enum name accepts a value of any enum. asEnum cannot throw here, as the kind
        // was checked above.
        return field.kind != MessageKind::enumValue || field.enumName.empty()
               || value->asEnum().enumName == field.enumName;
    });
}

} // namespace qrw
