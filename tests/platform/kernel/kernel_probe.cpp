// A loadable library for the module tests: counts its construction and
// destruction, so a test can see that FreeLibrary really unloads it.
namespace {

int* g_destroyed = nullptr;
int g_constructed = 0;

struct Lifetime {
  Lifetime() { ++g_constructed; }
  ~Lifetime() {
    if (g_destroyed) ++*g_destroyed;
  }
} g_lifetime;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void Probe_SetDestroyCounter(int* counter) { g_destroyed = counter; }

__attribute__((visibility("default"))) int Probe_Constructed() { return g_constructed; }

// Exported by visibility but not by the version script.
__attribute__((visibility("default"))) int Hidden_Function() { return 1; }

}  // extern "C"
