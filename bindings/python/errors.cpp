/*
 * Creates the module's Python exception types and turns C++ exceptions that leave a binding into
 * Python errors. register_errors must run before anything here raises, since it fills the type
 * pointers that the other functions read. Errors with attributes go through raise(), which sets
 * the Python error and throws; the translator has to catch that throw and put the error back as
 * the pending one. raise_fault serves both the translator and call_routine, which adds the call's
 * record.
 */
#include "bindings/python/errors.hpp"

#include "bench/core/fault.hpp"

namespace mxr::python {

namespace {

// These five are set by register_errors and hold references that are never given back, so the
// types stay alive even if a script deletes their names from the module.
PyObject* error_type = nullptr;
PyObject* argument_error_type = nullptr;
PyObject* package_error_type = nullptr;
PyObject* fault_type = nullptr;
PyObject* fault_kind_type = nullptr;

// Each kind's name in the module, mxr.FaultKind.WRITE_OUTSIDE_FENCE: the name is what a
// test compares and stays; the words (the member's value) are the reports' and may change.
const char* python_name(bench::FaultKind kind) {
  using bench::FaultKind;
  switch (kind) {
    case FaultKind::UnmappedRead: return "UNMAPPED_READ";
    case FaultKind::UnmappedWrite: return "UNMAPPED_WRITE";
    case FaultKind::AccessOutsideMemory: return "ACCESS_OUTSIDE_MEMORY";
    case FaultKind::SubWordSfrRead: return "SUB_WORD_SFR_READ";
    case FaultKind::SubWordSfrWrite: return "SUB_WORD_SFR_WRITE";
    case FaultKind::UnmodelledSfrRead: return "UNMODELLED_SFR_READ";
    case FaultKind::UnmodelledSfrWrite: return "UNMODELLED_SFR_WRITE";
    case FaultKind::ReadOnlySfrWrite: return "READ_ONLY_SFR_WRITE";
    case FaultKind::TooManyNativeBuffers: return "TOO_MANY_NATIVE_BUFFERS";
    case FaultKind::NotModelled: return "NOT_MODELLED";
    case FaultKind::ReconfiguredWhileOn: return "RECONFIGURED_WHILE_ON";
    case FaultKind::NoHostService: return "NO_HOST_SERVICE";
    case FaultKind::UnterminatedText: return "UNTERMINATED_TEXT";
    case FaultKind::Hang: return "HANG";
    case FaultKind::FetchOutsideRoutine: return "FETCH_OUTSIDE_ROUTINE";
    case FaultKind::ReadOutsideFence: return "READ_OUTSIDE_FENCE";
    case FaultKind::WriteOutsideFence: return "WRITE_OUTSIDE_FENCE";
    case FaultKind::AccessOutsideFence: return "ACCESS_OUTSIDE_FENCE";
    case FaultKind::StoppedBeforeReturning: return "STOPPED_BEFORE_RETURNING";
    case FaultKind::CalleeSavedChanged: return "CALLEE_SAVED_CHANGED";
    case FaultKind::StoppedByDebugger: return "STOPPED_BY_DEBUGGER";
    case FaultKind::AddressErrorOnLoad: return "ADDRESS_ERROR_ON_LOAD";
    case FaultKind::AddressErrorOnStore: return "ADDRESS_ERROR_ON_STORE";
    case FaultKind::Syscall: return "SYSCALL";
    case FaultKind::Break: return "BREAK";
    case FaultKind::CoprocessorUnusable: return "COPROCESSOR_UNUSABLE";
    case FaultKind::InvalidInstruction: return "INVALID_INSTRUCTION";
    case FaultKind::IntegerOverflow: return "INTEGER_OVERFLOW";
    case FaultKind::Trap: return "TRAP";
    case FaultKind::CpuException: return "CPU_EXCEPTION";
    case FaultKind::EmulatorError: return "EMULATOR_ERROR";
  }
  return nullptr;  // past the last kind
}

// mxr.FaultKind, a Python enum of every kind, its value the kind's words.
PyObject* new_fault_kind_type(py::module_& m) {
  py::list members;
  // Counts up from 0 until python_name gives null, so the kinds must be numbered without gaps and
  // each needs its case there. A kind without one would end the enum early, and raise_fault would
  // not find the members after it.
  for (int i = 0; python_name(static_cast<bench::FaultKind>(i)) != nullptr; ++i) {
    const auto kind = static_cast<bench::FaultKind>(i);
    members.append(py::make_tuple(python_name(kind), std::string(bench::fault_kind_name(kind))));
  }
  // Enum called this way takes (name, value) pairs. Two kinds with the same words would become one
  // member under two names, so the words must differ. The module is named because Enum would
  // otherwise work it out from the calling frame.
  py::object type = py::module_::import("enum").attr("Enum")("FaultKind", members, py::arg("module") = "mxr");
  type.attr("__doc__") =
      "What stopped a call (Fault.kind): mxr.FaultKind.HANG, WRITE_OUTSIDE_FENCE, ...; each\n"
      "member's value is the kind in words as reports give it ('write outside fence').";
  m.add_object("FaultKind", type);
  // The module has its own reference; release() hands this one to the static pointer instead of
  // dropping it.
  return type.release().ptr();
}

PyObject* new_type(py::module_& m, const char* name, PyObject* base, const char* doc) {
  const std::string qualified = std::string("mxr.") + name;
  PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr);
  // On null Python has already set its error, which error_already_set picks up.
  if (type == nullptr) throw py::error_already_set();
  m.add_object(name, py::handle(type));
  return type;
}

// Calls the type to get an instance, because attributes need an object to sit on before the error
// is set. error_already_set takes over the pending error when constructed, so it has to come after
// PyErr_SetObject.
[[noreturn]] void raise(PyObject* type, const std::string& message, const py::dict& attributes) {
  py::object e = py::reinterpret_borrow<py::object>(type)(message);
  for (const auto& [key, value] : attributes) e.attr(key) = value;
  PyErr_SetObject(type, e.ptr());
  throw py::error_already_set();
}

}  // namespace

void register_errors(py::module_& m) {
  // Error comes first because the other three exception types take it as their base, which lets
  // "except mxr.Error" catch them as well.
  error_type = new_type(m, "Error", PyExc_Exception, "Every error the mxr module raises.");
  argument_error_type = new_type(m, "ArgumentError", error_type,
                                 "A value or setting the bench cannot take; .parameter names it.");
  package_error_type = new_type(m, "PackageError", error_type, "A package folder that cannot be used.");
  fault_type = new_type(m, "Fault", error_type,
                        "A call that stopped on the bench: a fence breach, a CPU exception, the\n"
                        "instruction limit. The bench goes on; the next call runs.\n\n"
                        "kind     what stopped it, an mxr.FaultKind (kind.name 'WRITE_OUTSIDE_FENCE')\n"
                        "what     the bench's words for it: the kind's ('write outside fence') or the\n"
                        "         stop's own ('ADC trigger source not modelled')\n"
                        "address  the address it concerns; pc the instruction's (0 on the native engine)\n"
                        "routine, detail  the routine and what more the bench knows\n"
                        "record   the call's Record up to the stop (result None); None for a stop\n"
                        "         outside a call");
  fault_kind_type = new_fault_kind_type(m);
  // pybind11 takes a plain function pointer here, so the lambda can capture nothing and reads the
  // types from the file's statics. It reports by leaving a Python error pending, not by throwing.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      // Rethrown so that the clauses can sort it by type. The first match wins, so std::exception
      // must stay last: higher up it would also take std::invalid_argument and std::bad_alloc.
      if (p) std::rethrow_exception(p);
    } catch (py::error_already_set& e) {  // a Python error on its way through
      // Puts the original error back with its own type and traceback, so an exception raised in
      // Python code is not turned into an mxr one.
      e.restore();
    } catch (const py::builtin_exception& e) {
      e.set_error();
    } catch (const ArgumentError& e) {
      py::dict a;
      a["parameter"] = e.parameter.empty() ? py::object(py::none()) : py::object(py::str(e.parameter));
      try {
        // raise() always throws; the inner catch keeps that from leaving the translator and makes
        // the error pending again.
        raise(argument_error_type, e.what(), a);
      } catch (py::error_already_set& set) {
        set.restore();
      }
    } catch (const PackageError& e) {
      PyErr_SetString(package_error_type, e.what());
    } catch (const bench::FaultError& e) {
      try {
        // No call record is at hand here, so the Fault's record is None.
        raise_fault(e.fault(), py::none());
      } catch (py::error_already_set& set) {
        set.restore();
      }
    } catch (const std::invalid_argument& e) {  // a setting the bench refused, said by the bench
      try {
        // The attribute is set even though no name is known, so Python code can read .parameter
        // without testing for it first.
        raise(argument_error_type, e.what(), py::dict(py::arg("parameter") = py::none()));
      } catch (py::error_already_set& set) {
        set.restore();
      }
    } catch (const std::bad_alloc&) {
      // This is Python's own MemoryError, which "except mxr.Error" does not catch.
      PyErr_SetString(PyExc_MemoryError, "out of memory");
    } catch (const std::exception& e) {
      PyErr_SetString(error_type, e.what());
    }
  });
}

// Never returns: it ends in the throw inside raise(). The exception's text is the full report,
// while the attributes carry the single facts for code that handles the fault.
void raise_fault(const bench::Fault& f, const py::object& record) {
  py::dict details;
  // Looked up by its Python name, so the value is the same enum member that scripts compare with,
  // such as mxr.FaultKind.HANG.
  details["kind"] = py::handle(fault_kind_type).attr(python_name(f.kind));
  details["what"] = f.what;
  details["address"] = f.address;
  details["pc"] = f.pc;
  details["routine"] = f.routine;
  details["detail"] = f.detail;
  details["record"] = record;
  raise(fault_type, f.report(), details);
}

}  // namespace mxr::python
