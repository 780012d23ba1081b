#pragma once
// `InlineFunction<R(Args...), Capacity>`: a copyable callable like `std::function`, which keeps
// any callable of up to `Capacity` bytes inside itself (a closure holding shared pointers too,
// which `std::function` sends to the heap) and only larger ones on the heap. For callables a
// frame makes by the thousand, such as the pointer listeners of a long list's rows.
//
//   InlineFunction<void(int), 48> fn = [shared, index](int n) { shared->add(index, n); };

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace ulvo_gui {

template <class Signature, std::size_t Capacity>
class InlineFunction;

template <class R, class... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
 public:
  InlineFunction() = default;

  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, InlineFunction> && std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
  InlineFunction(F&& fn) {  // NOLINT: converts like a std::function would
    using Stored = std::decay_t<F>;
    static_assert(std::is_copy_constructible_v<Stored>, "an InlineFunction is copied, so its callable must be");
    if constexpr (fits<Stored>) {
      ::new (static_cast<void*>(storage_)) Stored(std::forward<F>(fn));
      ops_ = &inline_ops<Stored>;
    } else {
      *reinterpret_cast<Stored**>(storage_) = new Stored(std::forward<F>(fn));
      ops_ = &heap_ops<Stored>;
    }
  }

  InlineFunction(const InlineFunction& other) : ops_(other.ops_) {
    if (ops_) ops_->copy(other.storage_, storage_);
  }
  InlineFunction(InlineFunction&& other) noexcept : ops_(other.ops_) {
    if (ops_) ops_->move(other.storage_, storage_);
    other.ops_ = nullptr;
  }
  InlineFunction& operator=(InlineFunction other) noexcept {
    reset();
    ops_ = other.ops_;
    if (ops_) ops_->move(other.storage_, storage_);
    other.ops_ = nullptr;
    return *this;
  }
  ~InlineFunction() { reset(); }

  explicit operator bool() const { return ops_ != nullptr; }
  R operator()(Args... args) const {
    return ops_->call(const_cast<unsigned char*>(storage_), std::forward<Args>(args)...);
  }

 private:
  struct Ops {
    R (*call)(void* storage, Args... args);
    void (*copy)(const void* from, void* to);
    void (*move)(void* from, void* to) noexcept;  // leaves `from` destroyed
    void (*destroy)(void* storage) noexcept;
  };

  template <class F>
  static constexpr bool fits = sizeof(F) <= Capacity && alignof(F) <= alignof(std::max_align_t) &&
                               std::is_nothrow_move_constructible_v<F>;

  template <class F>
  static constexpr Ops inline_ops{
      [](void* storage, Args... args) -> R { return (*static_cast<F*>(storage))(std::forward<Args>(args)...); },
      [](const void* from, void* to) { ::new (to) F(*static_cast<const F*>(from)); },
      [](void* from, void* to) noexcept {
        ::new (to) F(std::move(*static_cast<F*>(from)));
        static_cast<F*>(from)->~F();
      },
      [](void* storage) noexcept { static_cast<F*>(storage)->~F(); },
  };
  template <class F>
  static constexpr Ops heap_ops{
      [](void* storage, Args... args) -> R { return (**static_cast<F**>(storage))(std::forward<Args>(args)...); },
      [](const void* from, void* to) { *static_cast<F**>(to) = new F(**static_cast<F* const*>(from)); },
      [](void* from, void* to) noexcept { *static_cast<F**>(to) = *static_cast<F**>(from); },
      [](void* storage) noexcept { delete *static_cast<F**>(storage); },
  };

  void reset() noexcept {
    if (ops_) ops_->destroy(storage_);
    ops_ = nullptr;
  }

  alignas(std::max_align_t) unsigned char storage_[Capacity < sizeof(void*) ? sizeof(void*) : Capacity];
  const Ops* ops_ = nullptr;
};

}  // namespace ulvo_gui
