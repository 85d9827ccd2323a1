// The node kinds about the program scene: sources that fire when a scene is entered or
// left, an operator that writes the current scene's name into the event, an action that
// switches scenes and a filter that passes events while a scene is on program. Main thread.
#pragma once

#include "obs_node.h"
#include "reference.h"

namespace obs {

// A node with one scene reference, saved and shown alike.
class SceneNode : public ObsNode {
public:
    SceneNode(luma_node* node, const luma::sdk::Kind& kind, const ReferenceKind& reference)
        : ObsNode(node, kind), reference_(reference)
    {
    }

    void build(luma_ui* ui) override;
    void load(luma_store* store) override;
    void save(luma_store* store) override;

protected:
    // name_key with the scene, or none_key without one.
    void write_scene_name(char* buffer, const char* name_key, const char* none_key) const;

    const ReferenceKind& reference_;
    Reference scene_;
};

// Scene entered / left.
class SceneChangeNode : public SceneNode {
public:
    SceneChangeNode(luma_node* node, const luma::sdk::Kind& kind, bool entered);

    void name(char* buffer) override;

private:
    void program_scene_changed(int previous);

    bool entered_;
};

class SceneEnteredNode : public SceneChangeNode {
public:
    static constexpr luma::sdk::Kind kind{"io.ostrand.obs.sceneentered", "ObsOnSceneEnteredNode.Name",
                                          luma::sdk::Category::sources};
    explicit SceneEnteredNode(luma_node* node) : SceneChangeNode(node, kind, true) {}
};

class SceneLeftNode : public SceneChangeNode {
public:
    static constexpr luma::sdk::Kind kind{"io.ostrand.obs.sceneleft", "ObsOnSceneLeftNode.Name",
                                          luma::sdk::Category::sources};
    explicit SceneLeftNode(luma_node* node) : SceneChangeNode(node, kind, false) {}
};

class GetCurrentSceneNode : public ObsNode {
public:
    static constexpr luma::sdk::Kind kind{"io.ostrand.obs.getcurrentscene", "GetCurrentSceneNode.Name",
                                          luma::sdk::Category::operators};
    explicit GetCurrentSceneNode(luma_node* node);

    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;

private:
    QByteArray key_;
};

class GoToSceneNode : public SceneNode {
public:
    static constexpr luma::sdk::Kind kind{"io.ostrand.obs.gotoscene", "ObsGoToSceneNode.Name",
                                          luma::sdk::Category::actions};
    explicit GoToSceneNode(luma_node* node) : SceneNode(node, kind, scene_reference) {}

    void name(char* buffer) override;
    void on_event(luma_event* event) override;
};

class IfSceneActiveNode : public SceneNode {
public:
    static constexpr luma::sdk::Kind kind{"io.ostrand.obs.ifsceneactive", "ObsIfSceneActiveNode.Name",
                                          luma::sdk::Category::filters};
    explicit IfSceneActiveNode(luma_node* node) : SceneNode(node, kind, scene_reference) {}

    void name(char* buffer) override;
    void on_event(luma_event* event) override;
};

} // namespace obs
