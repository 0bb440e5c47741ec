#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QList>
#include <QMap>
#include <functional>

namespace orvex::ui {

// Members of a control array by their index; indices may have gaps.
template <typename T>
class ControlArray {
public:
    void add(int index, T* member) { members_.insert(index, member); }
    T* operator()(int index) const { return members_.value(index, nullptr); }
    bool has(int index) const { return members_.contains(index); }
    QList<int> indices() const { return members_.keys(); }
    QList<T*> members() const { return members_.values(); }

private:
    QMap<int, T*> members_;
};

// An exclusive group of option buttons or picture toggles; the member index is the value.
template <typename B>
class OptionArray : public ControlArray<B> {
public:
    explicit OptionArray(QObject* owner) : group_(new QButtonGroup(owner)) {
        group_->setExclusive(true);
    }

    void add(int index, B* member) {
        ControlArray<B>::add(index, member);
        group_->addButton(member, index);
    }

    // The handler runs exactly when the pressed member changes, for the user and code alike.
    void onClick(std::function<void(int)> handler) {
        QObject::connect(group_, &QButtonGroup::idToggled, group_,
                         [handler](int index, bool pressed) {
                             if (pressed)
                                 handler(index);
                         });
    }

    // Presses a member as a click would. A value that no member represents leaves no member
    // pressed, and nothing runs.
    void select(int index) {
        if (B* member = (*this)(index)) {
            member->setChecked(true);
            return;
        }
        if (QAbstractButton* pressed = group_->checkedButton()) {
            group_->setExclusive(false);
            pressed->setChecked(false);
            group_->setExclusive(true);
        }
    }

    // The pressed member's index, or -1.
    int selected() const { return group_->checkedId(); }
    bool isSelected(int index) const { return selected() == index; }

private:
    QButtonGroup* group_;
};

}  // namespace orvex::ui
