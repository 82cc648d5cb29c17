#pragma once
// What the tests observe of a fallback presenter beyond the Presenter interface:
// which candidate it chose. The editor itself never asks.

#include "presenters/fallback_presenter.hpp"

namespace lf {

class FallbackProbe {
public:
    explicit FallbackProbe(const FallbackPresenter& presenter) : presenter_(presenter) {}

    // The candidate that opened, if one did.
    Presenter* chosen() const { return presenter_.chosen_; }

private:
    const FallbackPresenter& presenter_;
};

inline FallbackProbe probe(const FallbackPresenter& presenter) {
    return FallbackProbe(presenter);
}

}  // namespace lf
