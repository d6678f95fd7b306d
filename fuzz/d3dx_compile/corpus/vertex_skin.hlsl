extern uniform float4x4 WorldViewProjection : register(c0);
extern uniform float4 SkinBones[12] : register(c4);
extern uniform float4 DirectionalLightsDirection[2] : register(c250);
struct VS_IN
{
float4 position :POSITION0;
float4 normal :NORMAL0;
int4 indices :BLENDINDICES0;
float4 weights :BLENDWEIGHT0;
};
struct VS_OUT
{
float4 position :POSITION;
float4 diffuse :COLOR0;
float fog :FOG;
};
VS_OUT main( VS_IN In )
{
VS_OUT Out;
float4 skinWeightTransformX, skinWeightTransformY;
skinWeightTransformX = mul(In.weights.x, SkinBones[In.indices.x + 0]);
skinWeightTransformX += mul(In.weights.y, SkinBones[In.indices.y + 0]);
float4 directionalClamp;
directionalClamp.x = dot(In.normal.xyz, -DirectionalLightsDirection[0].xyz);
directionalClamp.xy = max(directionalClamp.xy, DirectionalLightsDirection[0].w);
if (directionalClamp.x > 0.5f) { Out.fog = 1.0f; } else Out.fog = 0;
for (int i = 0; i < 2; i += 1) directionalClamp.x *= 0.5h;
Out.diffuse = float4(directionalClamp.xyz, 1);
Out.position = mul(In.position, WorldViewProjection);
return Out;
}
