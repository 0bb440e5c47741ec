#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QList>
#include <QMap>
#include <functional>

namespace orvex::ui {

// Presses the member of an exclusive group whose id is index, as a click would; a value no
// member represents leaves none pressed and raises nothing.
inline void SelectMember(QButtonGroup* group, int index) {
    if (QAbstractButton* member = group->button(index)) {
        member->setChecked(true);
        return;
    }
    if (QAbstractButton* pressed = group->checkedButton()) {
        group->setExclusive(false);
        pressed->setChecked(false);
        group->setExclusive(true);
    }
}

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

    // The group carries the array's design name, so bindings find it.
    void setName(const QString& name) { group_->setObjectName(name); }

    // Presses a member as a click would. A value that no member represents leaves no member
    // pressed, and nothing runs.
    void select(int index) { SelectMember(group_, index); }

    // The pressed member's index, or -1.
    int selected() const { return group_->checkedId(); }
    bool isSelected(int index) const { return selected() == index; }

private:
    QButtonGroup* group_;
};

}  // namespace orvex::ui
