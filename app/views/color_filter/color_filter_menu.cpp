/*
 * Builds the panel's widgets and carries values between them and the settings in both directions.
 * Typing passes through edited, which corrects or undoes the text but stores nothing; Enter, Tab
 * and Shift+Tab reach commit, which writes one matrix entry. The settings hold the true values:
 * each change they announce runs follow, which overwrites the switch, the dropdown and all the
 * field texts. The chosen preset is the exception, as it is remembered only in this widget and has
 * to be updated before the settings are written.
 */
#include "color_filter_menu.h"

#include "app_settings_notifier.h"
#include "app_style.h"
#include "closable_panel.h"
#include "color_filter_fields.h"
#include "color_filter_presets.h"
#include "option_switch.h"
#include "ui_state_notifier.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qrw {

namespace fields = colorFilterFields;

namespace {

constexpr int kTitlePixelSize = 25;
constexpr double kLabelOpacity = 0.3;
// Flex of the label column, the four factor columns and the offset column.
constexpr int kLabelStretch = 1;
// With the label column's 1 the row splits into 1 + 4 x 3 + 4 = 17 parts, so the offset column
// gets 4/17 of the stretch.
constexpr int kFactorStretch = 3;
constexpr int kOffsetStretch = 4;

const std::array<QString, 5> kColumnLabels{"R", "G", "B", "A", "+"};
const std::array<QString, 4> kRowLabels{"R'", "G'", "B'", "A'"};
// The row labels reuse the first four colours, so R' shares its red with R; black belongs to the
// offset column alone.
const std::array<QColor, 5> kColumnColors{QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::white),
                                          QColor(Qt::black)};

QLabel* cellLabel(const QString& text, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(textBody().font());
    const QColor background = withOpacity(color, kLabelOpacity);
    // The alpha goes in as QColor's integer from 0 to 255, not as the fraction kLabelOpacity.
    label->setStyleSheet(QStringLiteral("color: white; background: rgba(%1, %2, %3, %4); border-radius: 4px;")
                             .arg(background.red())
                             .arg(background.green())
                             .arg(background.blue())
                             .arg(background.alpha()));
    label->setMinimumHeight(32);
    return label;
}

} // namespace

// Both notifiers are kept by reference, uiState only inside the panel's close callback, so they
// must outlive this widget. The order matters: the fields are created, then filled, and only then
// are the settings watched, because follow uses the switch, the dropdown and every field without a
// null check.
ColorFilterMenu::ColorFilterMenu(AppSettingsNotifier& settings, UIStateNotifier& uiState, QWidget* parent)
    : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("colorFilterMenu"));
    setFixedWidth(kWidth);
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* title = new QLabel(QStringLiteral("Color Filter"), content);
    title->setFont(baseTextStyle().withSize(kTitlePixelSize).font());
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    column->addWidget(title);

    auto* switchRow = new QHBoxLayout;
    auto* switchLabel = new QLabel(QStringLiteral("Enable Colorfilter"), content);
    switchLabel->setFont(textBody().font());
    switchLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    switchRow->addWidget(switchLabel, 1);
    auto* enable = new OptionSwitch(content);
    enable->setObjectName(QStringLiteral("colorFilterSwitch"));
    // clicked is not emitted by setChecked, so the update in follow cannot write the setting back.
    connect(enable, &QAbstractButton::clicked, this, [this](bool on) { m_settings.setColorFilterEnabled(on); });
    m_enable = enable;
    switchRow->addWidget(enable);
    column->addLayout(switchRow);

    OptionDropdown<int>::Fields dropdown;
    dropdown.onChanged = [this](const int& index) { choosePreset(index); };
    dropdown.hint = kCustomHint;
    dropdown.look.centred = true;
    dropdown.look.boxWidth = kPresetBoxWidth;
    const auto& presets = colorFilterPresets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        // An item's value is its position in colorFilterPresets, which is what choosePreset
        // expects.
        dropdown.items.push_back({static_cast<int>(i), QString::fromStdString(presets[i].name)});
    }
    m_presets = new OptionDropdown<int>(std::move(dropdown), content);
    m_presets->setObjectName(QStringLiteral("colorFilterPresets"));
    column->addWidget(m_presets);

    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    grid->setColumnStretch(0, kLabelStretch);
    for (int c = 0; c < fields::kColumns; ++c) {
        grid->setColumnStretch(c + 1, fields::isOffset(c) ? kOffsetStretch : kFactorStretch);
        // Grid row 0 and grid column 0 hold the labels, so every matrix cell sits one further
        // right and one further down.
        grid->addWidget(cellLabel(kColumnLabels[c], kColumnColors[c], content), 0, c + 1);
    }
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(cellLabel(kRowLabels[r], kColumnColors[r], content), r + 1, 0);
        for (int c = 0; c < fields::kColumns; ++c) {
            // Fields are numbered row by row: row 2, column 4 is 2 x 5 + 4 = 14, which isOffset
            // recognises since 14 % 5 is 4.
            const int index = r * fields::kColumns + c;
            auto* field = new QLineEdit(content);
            field->setObjectName(QStringLiteral("colorFilterField%1").arg(index));
            field->setAlignment(Qt::AlignCenter);
            field->setMinimumWidth(10);
            field->setFont(textThin().withSize(14).font());
            field->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: %1; border: none; "
                                                "border-radius: 4px; padding: 4px 2px; }")
                                     .arg(colorBar.name()));
            // Tab would otherwise only move the focus; the filter sees the key before the field
            // does and commits the value.
            field->installEventFilter(this);
            // textEdited is emitted for the user's changes but not for setText, so edited and
            // follow can rewrite a field without calling edited again.
            connect(field, &QLineEdit::textEdited, this, [this, index](const QString& text) { edited(index, text); });
            connect(field, &QLineEdit::returnPressed, this, [this, index] {
                commit(index, 1, fields::enterValue(index, m_fields[static_cast<std::size_t>(index)]->text()));
            });
            m_fields[static_cast<std::size_t>(index)] = field;
            grid->addWidget(field, r + 1, c + 1);
        }
    }
    column->addLayout(grid);

    auto* panel = new ClosablePanel([&uiState] { uiState.toggleFilterMenu(false); }, content,
                                    Qt::AlignTop | Qt::AlignRight, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel, 0, Qt::AlignTop);

    // The fields start with every value's 3-decimal text, then follow the settings.
    const AppSettings& start = m_settings.state();
    for (int i = 0; i < fields::kCount; ++i) {
        m_accepted[static_cast<std::size_t>(i)] =
            QString::number(start.colorFilter[static_cast<std::size_t>(i)], 'f', 3);
        m_fields[static_cast<std::size_t>(i)]->setText(m_accepted[static_cast<std::size_t>(i)]);
    }
    // Offsets change here from a text like "0.000" to "0".
    follow(start);
    m_settingsWatch = m_settings.watch([this](const AppSettings& next) { follow(next); });
}

// Shows the given settings and makes their texts the ones a rejected edit returns to. A text typed
// but not yet committed is lost, whichever setting changed.
void ColorFilterMenu::follow(const AppSettings& settings)
{
    // Keeps the switch silent while it takes over the stored state.
    const QSignalBlocker block(m_enable);
    m_enable->setChecked(settings.colorFilterEnabled);
    auto dropdown = m_presets->fields();
    // The preset is not worked out from the matrix: it is empty at the start and after a typed
    // value, even if the numbers equal those of a preset.
    dropdown.value = m_selectedPreset;
    m_presets->setFields(std::move(dropdown));
    for (int i = 0; i < fields::kCount; ++i) {
        const QString text = fields::shownText(i, settings.colorFilter[static_cast<std::size_t>(i)]);
        m_accepted[static_cast<std::size_t>(i)] = text;
        QLineEdit* field = m_fields[static_cast<std::size_t>(i)];
        // setText moves the cursor to the end and drops the selection, so a field that already
        // shows the right text is left alone. This keeps the selection that commit's focus change
        // makes in the next field.
        if (field->text() != text) {
            field->setText(text);
        }
    }
}

void ColorFilterMenu::choosePreset(int index)
{
    const auto& presets = colorFilterPresets();
    // An index outside the list, such as -1 or one past the last, selects the first preset.
    if (index < 0 || static_cast<std::size_t>(index) >= presets.size()) {
        index = 0;
    }
    // Set before the matrix is stored, since follow reads it when the settings announce the
    // change.
    m_selectedPreset = index;
    m_settings.setColorFilter(presets[static_cast<std::size_t>(index)].matrix);
}

// Runs after the field has taken the change, so the field already holds the new text and
// m_accepted still holds the previous one.
void ColorFilterMenu::edited(int index, const QString& text)
{
    QLineEdit* field = m_fields[static_cast<std::size_t>(index)];
    const fields::Edit edit = fields::isOffset(index) ? fields::offsetEdit(text) : fields::factorEdit(text);
    if (!edit.accepted) {
        // Puts the cursor back where it was before the rejected change. Typing x into "1.5" after
        // the 1 gives "1x.5" with the cursor at 2; the text grew by 4 - 3 = 1, so the cursor
        // returns to 1.
        const int cursor =
            std::max(0, field->cursorPosition()
                            - static_cast<int>(text.size() - m_accepted[static_cast<std::size_t>(index)].size()));
        field->setText(m_accepted[static_cast<std::size_t>(index)]);
        field->setCursorPosition(std::min(cursor, static_cast<int>(field->text().size())));
        return;
    }
    // Only the text to fall back on changes here; the settings stay untouched until commit.
    m_accepted[static_cast<std::size_t>(index)] = edit.text;
    // The texts differ when the rules rewrote the input, as from "" to "0" or from "300" to "255".
    if (field->text() != edit.text) {
        field->setText(edit.text);
    }
    if (edit.selectionLength > 0) {
        field->setSelection(edit.selectionStart, edit.selectionLength);
    } else {
        field->setCursorPosition(edit.selectionStart);
    }
}

// Moves the focus by one step and stores the value, if there is one. The focus moves even when the
// text was no number, and the field left behind then shows its stored value again.
void ColorFilterMenu::commit(int index, int step, std::optional<double> value)
{
    // With the Tab reason a QLineEdit selects its whole text, so typing replaces the next value,
    // after Enter and Shift+Tab too.
    m_fields[static_cast<std::size_t>(fields::stepTarget(index, step))]->setFocus(Qt::TabFocusReason);
    if (value) {
        // The change is made in a copy of the whole matrix, so the other 19 values are stored
        // again as they are, not as the rounded texts show them.
        auto matrix = m_settings.state().colorFilter;
        matrix[static_cast<std::size_t>(index)] = *value;
        // A typed value makes the matrix a custom one; this comes before the store so that follow
        // shows no preset.
        m_selectedPreset.reset();
        m_settings.setColorFilter(matrix);
    } else {
        follow(m_settings.state());
    }
}

bool ColorFilterMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier.
        const bool back =
            key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (key->key() == Qt::Key_Tab || back) {
            for (int i = 0; i < fields::kCount; ++i) {
                if (m_fields[static_cast<std::size_t>(i)] == watched) {
                    commit(i, back ? -1 : 1, fields::tabValue(m_fields[static_cast<std::size_t>(i)]->text()));
                    // Consuming the key stops Qt's own focus move, which would otherwise come on
                    // top of the one in commit.
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qrw
