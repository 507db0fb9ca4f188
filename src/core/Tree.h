#pragma once

// Intrusive tree used by XML nodes, entities and group-file folders: every node knows its
// parent, first and last child and both siblings. A node owns its children; deleting a node
// deletes its whole subtree.
template <class T>
class tmTree {
public:
    tmTree(const tmTree&) = delete;
    tmTree& operator=(const tmTree&) = delete;

    [[nodiscard]] T* GetParent() const noexcept { return m_parent; }
    [[nodiscard]] T* GetFirstChild() const noexcept { return m_firstChild; }
    [[nodiscard]] T* GetLastChild() const noexcept { return m_lastChild; }
    [[nodiscard]] T* GetNextSibling() const noexcept { return m_nextSibling; }
    [[nodiscard]] T* GetPrevSibling() const noexcept { return m_prevSibling; }
    [[nodiscard]] bool HasChildren() const noexcept { return m_firstChild != nullptr; }

    // Appends `child` (detached first if it hangs elsewhere) as the last child; takes ownership.
    void AddChild(T* child) {
        child->Detach();
        AddNewChild(child);
    }

    // AddChild for a node that hangs nowhere yet (loaders appending what they just made).
    void AddNewChild(T* child) noexcept {
        child->m_parent = Self();
        child->m_prevSibling = m_lastChild;
        if (m_lastChild)
            m_lastChild->m_nextSibling = child;
        else
            m_firstChild = child;
        m_lastChild = child;
    }

    // Inserts `child` as the first child; takes ownership.
    void AddFirstChild(T* child) {
        child->Detach();
        child->m_parent = Self();
        child->m_nextSibling = m_firstChild;
        if (m_firstChild)
            m_firstChild->m_prevSibling = child;
        else
            m_lastChild = child;
        m_firstChild = child;
    }

    // Unlinks this node from its parent and siblings; the caller owns it afterwards.
    void Detach() noexcept {
        if (m_parent) {
            if (m_parent->m_firstChild == Self())
                m_parent->m_firstChild = m_nextSibling;
            if (m_parent->m_lastChild == Self())
                m_parent->m_lastChild = m_prevSibling;
        }
        if (m_prevSibling)
            m_prevSibling->m_nextSibling = m_nextSibling;
        if (m_nextSibling)
            m_nextSibling->m_prevSibling = m_prevSibling;
        m_parent = m_prevSibling = m_nextSibling = nullptr;
    }

    void DeleteChildren() {
        while (m_firstChild) {
            T* child = m_firstChild;
            child->Detach();
            delete child;
        }
    }

    [[nodiscard]] int CountChildren() const noexcept {
        int n = 0;
        for (T* c = m_firstChild; c; c = c->m_nextSibling)
            ++n;
        return n;
    }

    // Pre-order successor of this node inside the subtree rooted at `root` (nullptr at the end).
    [[nodiscard]] T* NextInSubtree(const T* root) const noexcept {
        if (m_firstChild)
            return m_firstChild;
        const T* node = Self();
        while (node && node != root) {
            if (node->m_nextSibling)
                return node->m_nextSibling;
            node = node->m_parent;
        }
        return nullptr;
    }

protected:
    tmTree() = default;
    // Not virtual: a node is deleted through T, and a T with subclasses declares its own virtual
    // destructor. Trees of data nodes stay a pointer smaller.
    ~tmTree() { DeleteChildren(); }

private:
    T* Self() noexcept { return static_cast<T*>(this); }
    const T* Self() const noexcept { return static_cast<const T*>(this); }

    T* m_parent = nullptr;
    T* m_firstChild = nullptr;
    T* m_lastChild = nullptr;
    T* m_nextSibling = nullptr;
    T* m_prevSibling = nullptr;
};
