// The single translation unit that compiles Asio, Asio's SSL support and Beast for the whole project.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
