// STUB: the SDL host goes here.
namespace host::sdl {}
