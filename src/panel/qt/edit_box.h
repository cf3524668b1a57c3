#pragma once
// An edit box whose length limit binds what the operator types or pastes, never what the
// program writes: a longer text written by the program stays whole, and typing cannot make
// it longer until it is back within the limit.

#include <QLineEdit>

#include <optional>

namespace motor::panel {

class EditBox final : public QLineEdit {
  public:
    explicit EditBox(QWidget* parent = nullptr);

    void set_length_limit(int limit);  // 0: no limit
    int length_limit() const { return limit_; }

    // The program's write: replaces the whole text, whatever its length, with the caret where
    // the selection began (at most at the end).
    void write_text(const QString& text);

  protected:
    // The selection is not painted while the window is inactive: it is put aside when the
    // window loses the focus and comes back with it, unless the text changed meanwhile.
    void focusOutEvent(QFocusEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    struct Selection {
        int start = 0;
        int length = 0;
        bool caret_at_start = false;
    };

    void fit_limit_to_text();

    int limit_ = 0;
    std::optional<Selection> put_aside_;
};

}  // namespace motor::panel
