#pragma once

#include "send_port.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

namespace qrw {

// The kinds of value a message keeps apart: an integer is never a double, a
// list never a set, so a handler can act on exact shapes only.
enum class MessageKind { null, integer, real, boolean, text, list, map, set, enumValue, port, object };

// One value of an enum, by the enum's name and the value's index.
struct MessageEnum {
    std::string enumName;
    std::int64_t index = 0;
    bool operator==(const MessageEnum&) const = default;
};

// An immutable message value passed between the UI thread and workers.
// Lists, maps and sets are shared, never copied, so sending is cheap. A
// typed value (a struct that owns native buffers, say) travels whole as an
// object: copies of the message share it, and it is destroyed, with what it
// owns, along with the last copy, so a message that is dropped frees it.
class WorkerMessage {
public:
    using List = std::vector<WorkerMessage>;
    using Map = std::map<std::string, WorkerMessage, std::less<>>;

    WorkerMessage() = default; // null

    static WorkerMessage integer(std::int64_t value);
    static WorkerMessage real(double value);
    static WorkerMessage boolean(bool value);
    static WorkerMessage text(std::string value);
    static WorkerMessage list(List values);
    static WorkerMessage map(Map values);
    // Equal elements are kept once.
    static WorkerMessage set(List values);
    static WorkerMessage enumValue(std::string enumName, std::int64_t index);
    static WorkerMessage port(SendPort port);
    template <typename T>
    static WorkerMessage object(T value)
    {
        return WorkerMessage(Value(ObjectTag{std::make_shared<T>(std::move(value)), &typeid(T)}));
    }

    MessageKind kind() const;
    bool is(MessageKind k) const { return kind() == k; }
    bool isText(std::string_view value) const;

    // Each raises TypeError when the value is of another kind.
    std::int64_t asInteger() const;
    double asReal() const;
    bool asBoolean() const;
    const std::string& asText() const;
    const List& asList() const;
    const Map& asMap() const;
    // The set's elements, in the order first given.
    const List& asSet() const;
    const MessageEnum& asEnum() const;
    const SendPort& asPort() const;
    // The object when it is a T, else nullptr. The value stays shared by the
    // message's copies: only the one handler of a message moves out of it.
    template <typename T>
    T* objectOf() const
    {
        const auto* object = std::get_if<ObjectTag>(&m_value);
        return object != nullptr && *object->type == typeid(T) ? static_cast<T*>(object->value.get()) : nullptr;
    }

    // A map's value for `key`, or nullptr (also for a value that is not a map).
    const WorkerMessage* find(std::string_view key) const;

    // Sets compare without regard to order; everything else exactly.
    bool operator==(const WorkerMessage& other) const;

private:
    struct SetTag {
        std::shared_ptr<const List> values;
    };
    struct ObjectTag {
        std::shared_ptr<void> value;
        const std::type_info* type = nullptr;
    };
    using Value = std::variant<std::monostate, std::int64_t, double, bool, std::string, std::shared_ptr<const List>,
                               std::shared_ptr<const Map>, SetTag, MessageEnum, SendPort, ObjectTag>;
    explicit WorkerMessage(Value value) : m_value(std::move(value)) {}

    Value m_value;
};

// One expected entry of a map message: key, kind and, for an enum value, the enum.
struct MessageField {
    std::string_view key;
    MessageKind kind;
    std::string_view enumName = {};
};

// True when `message` is a map with exactly these keys, each of its kind.
bool hasShape(const WorkerMessage& message, std::initializer_list<MessageField> shape);

} // namespace qrw
