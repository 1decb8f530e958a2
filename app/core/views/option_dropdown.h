#pragma once

#include <QComboBox>
#include <QHBoxLayout>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace qrw {

// The look every dropdown shares: a colorBar surface with radiusLarge corners
// and textThin; 8 px of padding unless dense.
void styleOptionDropdown(QComboBox& combo, QHBoxLayout& padding, bool dense);

// The shared dropdown for one value of T out of a list. Without an on-change
// callback it is disabled; while the value is none it shows the hint. The
// entries' texts are shown as plain text. UI thread.
template <typename T>
class OptionDropdown : public QWidget {
public:
    struct Entry {
        T value;
        QString text;
    };
    struct Fields {
        std::function<void(const T&)> onChanged = {};
        std::optional<T> value = {};
        QString hint = {};
        bool dense = false;
        std::vector<Entry> items = {};
    };

    explicit OptionDropdown(Fields fields, QWidget* parent = nullptr)
        : QWidget(parent), m_padding(new QHBoxLayout(this)), m_combo(new QComboBox(this))
    {
        m_padding->addWidget(m_combo);
        QObject::connect(m_combo, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            if (index >= 0 && static_cast<size_t>(index) < m_fields.items.size() && m_fields.onChanged) {
                m_fields.onChanged(m_fields.items[static_cast<size_t>(index)].value);
            }
        });
        setFields(std::move(fields));
    }

    void setFields(Fields fields)
    {
        m_fields = std::move(fields);
        styleOptionDropdown(*m_combo, *m_padding, m_fields.dense);
        const QSignalBlocker block(m_combo);
        m_combo->clear();
        m_combo->setPlaceholderText(m_fields.hint);
        int current = -1;
        for (size_t i = 0; i < m_fields.items.size(); ++i) {
            m_combo->addItem(m_fields.items[i].text);
            if (m_fields.value && m_fields.items[i].value == *m_fields.value) {
                current = static_cast<int>(i);
            }
        }
        m_combo->setCurrentIndex(current);
        m_combo->setEnabled(static_cast<bool>(m_fields.onChanged));
    }

    const Fields& fields() const { return m_fields; }
    QComboBox& combo() { return *m_combo; }

private:
    Fields m_fields;
    QHBoxLayout* m_padding;
    QComboBox* m_combo;
};

} // namespace qrw
