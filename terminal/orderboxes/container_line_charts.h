/*
 * Hands the three chart requests of the draw-line orders on to the window container it was built
 * with; it keeps only a reference, so the container has to outlive it.
 */
#pragma once

#include "terminal/orderboxes/draw_line_orders.h"
#include "terminal/workspace/zep_wnd.h"

// The draw-line orders' charts: those of the sub-window container's current page.
class ContainerLineCharts : public DrawLineCharts {
public:
    explicit ContainerLineCharts(CZEPWnd& container) : container_(container) {}
    void ArmOrderTool(const LineOrder& request) override { container_.ArmOrderTool(request); }
    void DeleteChartLineOrders() override { container_.DeleteChartLineOrders(); }
    void ResolveLineOrderSide(LineOrder& request) override { container_.ResolveLineOrderSide(request); }

private:
    CZEPWnd& container_;
};
