/*
 * Turns an element type known only at run time into a compile-time constant, so that one generic
 * callable can pick storage types and code for it. It uses DType without including its definition,
 * so it relies on kaldex/dtype.h, which declares the template and includes this at its end.
 */
#pragma once
#include <stdexcept>
#include <type_traits>

namespace kaldex {

// Every instantiated call of f must return the same type, since decltype(auto) deduces one result
// for all cases; a callable returning storage_t<D> by value would not compile.
template <class F>
decltype(auto) visit_fixed_dtype(DType dtype, F&& f) {
    switch (dtype) {
        case DType::Bool:
            return f(std::integral_constant<DType, DType::Bool>{});
        case DType::Int8:
            return f(std::integral_constant<DType, DType::Int8>{});
        case DType::Int16:
            return f(std::integral_constant<DType, DType::Int16>{});
        case DType::Int32:
            return f(std::integral_constant<DType, DType::Int32>{});
        case DType::Int64:
            return f(std::integral_constant<DType, DType::Int64>{});
        case DType::UInt8:
            return f(std::integral_constant<DType, DType::UInt8>{});
        case DType::UInt16:
            return f(std::integral_constant<DType, DType::UInt16>{});
        case DType::UInt32:
            return f(std::integral_constant<DType, DType::UInt32>{});
        case DType::UInt64:
            return f(std::integral_constant<DType, DType::UInt64>{});
        case DType::Float16:
            return f(std::integral_constant<DType, DType::Float16>{});
        case DType::Float32:
            return f(std::integral_constant<DType, DType::Float32>{});
        case DType::Float64:
            return f(std::integral_constant<DType, DType::Float64>{});
        case DType::Complex64:
            return f(std::integral_constant<DType, DType::Complex64>{});
        case DType::Complex128:
            return f(std::integral_constant<DType, DType::Complex128>{});
        case DType::DateTime:
            return f(std::integral_constant<DType, DType::DateTime>{});
        case DType::TimeDelta:
            return f(std::integral_constant<DType, DType::TimeDelta>{});
        // Generic elements have no StorageOf type, so these two leave the switch and reach the
        // throw instead of calling f.
        case DType::Object:
        case DType::Text:
            break;
    }
    throw std::logic_error("visit_fixed_dtype: generic element type");
}

}  // namespace kaldex
