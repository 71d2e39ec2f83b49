/*
 * Gives tests a factory that attaches a driver instance to a new handler before initializing it,
 * and read access to the handler's m_slide member.
 */
#pragma once
#include <utility>

#include <boost/intrusive_ptr.hpp>

#include "LxDriverInstance.h"
#include "LxImageHandler.h"
#include "LxSlide.h"

/// Builds handlers over any driver instance, as the driver manager does.
class LxImageHandlerTestAccess
{
public:
    static boost::intrusive_ptr<LxImageHandler> Make(boost::intrusive_ptr<LxDriverInstance> instance)
    {
        boost::intrusive_ptr<LxImageHandler> handler = LxImageHandler::New();
        handler->SetDriverInstance(std::move(instance));
        handler->Initialize();
        return handler;
    }
    // Copies the intrusive pointer, so the caller shares the handler's slide rather than owning a
    // separate one.
    static boost::intrusive_ptr<LxSlide> Slide(const LxImageHandler& handler) { return handler.m_slide; }
};
