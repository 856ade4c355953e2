#include "bindings/python/errors.hpp"

#include "bench/core/fault.hpp"

namespace mxr::python {

namespace {

PyObject* error_type = nullptr;
PyObject* argument_error_type = nullptr;
PyObject* package_error_type = nullptr;
PyObject* fault_type = nullptr;

PyObject* new_type(py::module_& m, const char* name, PyObject* base, const char* doc) {
  const std::string qualified = std::string("mxr.") + name;
  PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr);
  if (type == nullptr) throw py::error_already_set();
  m.add_object(name, py::handle(type));
  return type;
}

void raise(PyObject* type, const std::string& message, const py::dict& attributes) {
  py::object e = py::reinterpret_borrow<py::object>(type)(message);
  for (const auto& [key, value] : attributes) e.attr(key) = value;
  PyErr_SetObject(type, e.ptr());
  throw py::error_already_set();
}

}  // namespace

void register_errors(py::module_& m) {
  error_type = new_type(m, "Error", PyExc_Exception, "Every error the mxr module raises.");
  argument_error_type = new_type(m, "ArgumentError", error_type,
                                 "A value or setting the bench cannot take; .parameter names it.");
  package_error_type = new_type(m, "PackageError", error_type, "A package folder that cannot be used.");
  fault_type = new_type(m, "Fault", error_type,
                        "A call that stopped on the bench (a fence breach, a CPU exception, the\n"
                        "instruction limit): .kind, .address, .pc (0 on the native engine), .routine,\n"
                        ".detail, and .record, the call record up to the stop.");
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (py::error_already_set& e) {  // a Python error on its way through
      e.restore();
    } catch (const py::builtin_exception& e) {
      e.set_error();
    } catch (const ArgumentError& e) {
      py::dict a;
      a["parameter"] = e.parameter.empty() ? py::object(py::none()) : py::object(py::str(e.parameter));
      try {
        raise(argument_error_type, e.what(), a);
      } catch (py::error_already_set& set) {
        set.restore();
      }
    } catch (const PackageError& e) {
      PyErr_SetString(package_error_type, e.what());
    } catch (const bench::FaultError& e) {
      PyErr_SetString(fault_type, e.what());
    } catch (const std::invalid_argument& e) {  // a setting the bench refused, said by the bench
      try {
        raise(argument_error_type, e.what(), py::dict(py::arg("parameter") = py::none()));
      } catch (py::error_already_set& set) {
        set.restore();
      }
    } catch (const std::bad_alloc&) {
      PyErr_SetString(PyExc_MemoryError, "out of memory");
    } catch (const std::exception& e) {
      PyErr_SetString(error_type, e.what());
    }
  });
}

void raise_fault(const std::string& message, const py::dict& details) { raise(fault_type, message, details); }

}  // namespace mxr::python
