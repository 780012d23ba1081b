#pragma once
// `FunctionRef<R(Args...)>`: a callable passed down for the length of one call, without the
// copy or the allocation of a `std::function`. It refers to the callable; it must not outlive it.
//
//   void visit(FunctionRef<void(int)> fn);   visit([&](int n) { total += n; });

#include <memory>
#include <type_traits>
#include <utility>

namespace ulvo_gui {

template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
  FunctionRef(F&& fn) noexcept  // NOLINT: converts like a std::function would
      : callable_(const_cast<void*>(static_cast<const void*>(std::addressof(fn)))),
        call_([](void* callable, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(callable))(std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const { return call_(callable_, std::forward<Args>(args)...); }

 private:
  void* callable_;
  R (*call_)(void*, Args...);
};

}  // namespace ulvo_gui
